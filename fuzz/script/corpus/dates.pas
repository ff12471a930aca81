// Dates: encoding, decoding, formats and day arithmetic.
var
  d, y, m, day;
begin
  d := EncodeDate(2024, 2, 29);
  DecodeDate(d, y, m, day);
  Check.Equal(y * 10000 + m * 100 + day, 20240229, 'EncodeDate and DecodeDate');
  Check.Equal(FormatDateTime('yyyy-mm-dd', d), '2024-02-29', 'FormatDateTime');
  Check.Equal(DateToStr(d), '2/29/2024', 'DateToStr');
  Check.Equal(DateToStr(IncDay(d, 1)), '3/1/2024', 'IncDay');
  Check.Equal(DateToStr(IncDay(d)), '3/1/2024', 'IncDay by one');
  Check.Equal(DaysBetween(d, StrToDate('3/31/2024')), 31, 'DaysBetween and StrToDate');
  Check.Equal(Now >= Date, True, 'Now is not before today');
  Check.Equal(Frac(Date), 0.0, 'Date has no time of day');
  Check.Equal(Time < 1, True, 'Time is a fraction of a day');
end.

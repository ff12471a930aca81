// Errors inside scripts: try/except, try/finally and raise.
var
  log;

procedure Risky(n);
begin
  if n > 2 then raise Exception.Create('too big: ' + IntToStr(n));
  log := log + 'ok' + IntToStr(n) + ' ';
end;

function Guarded(n);
begin
  Result := 'start';
  try
    Risky(n);
    Result := 'done';
  except
    Result := 'caught';
  end;
end;

function WithFinally(n);
begin
  log := log + '[';
  try
    if n = 0 then Exit;
    Result := 10 div n;
  finally
    log := log + ']';
  end;
end;

function Reraise;
begin
  Result := '';
  try
    try
      raise Exception.Create('inner');
    except
      Result := Result + 'handled ';
      raise;
    end;
  except
    Result := Result + 'outer';
  end;
end;

var
  n, a, e;
begin
  log := '';
  Check.Equal(Guarded(1), 'done', 'no error');
  Check.Equal(Guarded(5), 'caught', 'a raised error is caught');
  Check.Equal(log, 'ok1 ', 'the failing call did not finish');
  log := '';
  Check.Equal(WithFinally(2), 5, 'finally after a normal end');
  Check.Equal(log, '[]', 'finally ran');
  log := '';
  Check.Equal(VarIsEmpty(WithFinally(0)), True, 'exit inside try');
  Check.Equal(log, '[]', 'finally runs on exit');
  Check.Equal(Reraise, 'handled outer', 'raise without an object re-raises');
  n := 0;
  try
    n := 10 div n;
  except
    n := -1;
  end;
  Check.Equal(n, -1, 'run-time errors are caught');
  try
    n := StrToInt('abc');
  except
    n := -2;
  end;
  Check.Equal(n, -2, 'conversion errors are caught');
  log := '';
  a := [1, 2];
  try
    try
      log := log + 'a';
      n := a[5];
      log := log + 'x';
    finally
      log := log + 'f';
    end;
  except
    log := log + 'e';
  end;
  Check.Equal(log, 'afe', 'finally runs before the outer handler');
  e := Exception.Create('message');
  Check.Equal(e.Message, 'message', 'message of an exception object');
  e.Free;
end.

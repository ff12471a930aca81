// Declarations of the program scripts' language: record and enumeration types,
// routines nested in routines, default parameter values and "on E: Exception"
// handlers.
type
  TKind = (kNone, kLamp, kFan);
  TPoint = record
    x, y: Integer;
  end;
  TBox = record
    name: String;
    corner: TPoint;
    kind: TKind;
  end;
  TBoxes = array of TBox;

const
  LastKind = kFan;

var
  box, saved: TBox;
  boxes: TBoxes;
  plain;

function MakePoint(x, y: Integer): TPoint;
begin
  Result.x := x;
  Result.y := y;
end;

procedure Grow(var b: TBox; by: Integer);
begin
  b.corner.x := b.corner.x + by;
  b.corner.y := b.corner.y + by;
end;

function Area(b: TBox): Integer;
begin
  Result := b.corner.x * b.corner.y;
end;

function Greet(name: String; greeting: String = 'Hello'; times: Integer = 1): String;
var i;
begin
  Result := '';
  for i := 1 to times do
    Result := Result + greeting + ' ' + name + ';';
end;

// Nested routines see the variables of the routines around them, also when they
// call themselves or each other.
function SumTo(n: Integer): Integer;
var
  total, calls: Integer;

  procedure Add(k: Integer);
  begin
    calls := calls + 1;
    if k > 0 then
    begin
      total := total + k;
      Add(k - 1);
    end;
  end;

  function Twice(k: Integer): Integer;
    function Inner: Integer;
    begin
      Result := k + k + calls * 0;
    end;
  begin
    Result := Inner;
  end;

begin
  total := 0;
  calls := 0;
  Add(n);
  Result := Twice(total) div 2;
  if calls <> n + 1 then Result := -1;
end;

function Outer(n: Integer): Integer;
  procedure SetResult;
  begin
    Outer := n * 10;
  end;
begin
  SetResult;
end;

function Classify(text: String): String;
var n;
begin
  try
    n := StrToInt(text);
    if n < 0 then raise Exception.Create('negative: ' + text);
    Result := 'number ' + IntToStr(n);
  except
    on E: EConvertError do Result := 'convert: ' + E.Message;
    on E: Exception do Result := E.ClassName + ': ' + E.Message;
  end;
end;

function OnlyConvert(text: String): String;
begin
  Result := 'none';
  try
    try
      if text = 'raise' then raise Exception.Create('plain');
      StrToInt(text);
    except
      on EConvertError do Result := 'convert';
    end;
  except
    on E: Exception do Result := 'outer ' + E.Message;
  end;
end;

function WithElse(text: String): String;
begin
  try
    raise Exception.Create(text);
  except
    on EConvertError do Result := 'convert';
  else
    Result := 'else ' + text;
  end;
end;

var
  kept, e;
begin
  Check.Equal(kLamp, 1, 'enumeration values count from 0');
  Check.Equal(Ord(LastKind), 2, 'enumeration constants in constants');
  Check.Equal(VarIsEmpty(box.corner.x), True, 'a record variable starts with its fields');
  box.name := 'first';
  box.corner := MakePoint(3, 4);
  box.kind := kFan;
  saved := box;
  Grow(box, 1);
  Check.Equal(box.corner.x * 10 + box.corner.y, 45, 'fields of nested records through a var parameter');
  Check.Equal(saved.corner.x * 10 + saved.corner.y, 34, 'records are copied when assigned');
  Check.Equal(Area(box), 20, 'a record as a value parameter');
  Check.Equal(saved.kind, kFan, 'enumeration fields');
  boxes := VarArrayCreate([0, 1], varVariant);
  boxes[1].corner.y := 7;
  boxes[0] := box;
  Check.Equal(boxes[1].corner.y + boxes[0].corner.x, 11, 'fields of array elements');
  Check.Equal(VarIsEmpty(boxes[1].name), True, 'a new element has its fields unassigned');
  plain := 5;

  Check.Equal(Greet('Ann'), 'Hello Ann;', 'default values');
  Check.Equal(Greet('Ann', 'Hi'), 'Hi Ann;', 'the first default given');
  Check.Equal(Greet('Ann', 'Hi', 2), 'Hi Ann;Hi Ann;', 'no default used');

  Check.Equal(SumTo(4), 10, 'nested routines share the variables around them');
  Check.Equal(Outer(3), 30, 'a nested routine sets the result of the routine around it');

  Check.Equal(Classify('12'), 'number 12', 'no error');
  Check.Equal(Copy(Classify('x'), 1, 9), 'convert: ', 'the handler of the error''s class');
  Check.Equal(Classify('-1'), 'Exception: negative: -1', 'the handler of every error');
  Check.Equal(OnlyConvert('y'), 'convert', 'a class handler without a variable');
  Check.Equal(OnlyConvert('raise'), 'outer plain', 'an error no handler takes passes on');
  Check.Equal(WithElse('z'), 'else z', 'the else part');
  try
    raise Exception.Create('kept');
  except
    on E: Exception do kept := E;
  end;
  try
    e := kept.Message;
  except
    e := 'freed';
  end;
  Check.Equal(e, 'freed', 'the error object goes with its handler');
end.

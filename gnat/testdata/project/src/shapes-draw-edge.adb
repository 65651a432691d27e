separate (Shapes.Draw)
procedure Edge is
begin
   Ada.Text_IO.Put_Line ("edge");
end Edge;

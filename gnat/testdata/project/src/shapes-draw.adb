with Ada.Text_IO;
separate (Shapes)
procedure Draw is
   procedure Edge is separate;
begin
   Worker.Start;
   Edge;
end Draw;

with Ada.Text_IO; use Ada.Text_IO;
with Interfaces.C;
with Config;
with Int_Stacks;
with La;
with Lb;
with Multi_A;
with Multi_B;
with Shapes.Circles;
with Shapes;
procedure Main is
   function C_Add (A, B : Interfaces.C.int) return Interfaces.C.int;
   pragma Import (C, C_Add, "c_add");
   Pair : Lb.Pair;
begin
   Shapes.Draw;
   Put_Line ("area" & Integer'Image (Shapes.Circles.Area (2)));
   Int_Stacks.Push (Config.Start);
   Put_Line ("top" & Integer'Image (Int_Stacks.Top));
   Pair.First.Count := 3;
   Put_Line ("pair" & Integer'Image (La.Count_Of (Pair.First)));
   Multi_A.Hello;
   Put_Line ("multi" & Integer'Image (Multi_B.Value));
   Put_Line ("c_add" & Interfaces.C.int'Image (C_Add (2, 3)));
end Main;

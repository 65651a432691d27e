package Shapes is
   procedure Draw;
end Shapes;

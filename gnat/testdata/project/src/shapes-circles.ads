package Shapes.Circles is
   function Area (Radius : Integer) return Integer;
end Shapes.Circles;

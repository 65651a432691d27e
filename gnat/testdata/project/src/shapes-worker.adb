separate (Shapes)
task body Worker is
begin
   accept Start do
      Ada.Text_IO.Put_Line ("worker");
   end Start;
end Worker;

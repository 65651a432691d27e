separate (Shapes)
task body Worker is
begin
   select
      accept Start do
         Ada.Text_IO.Put_Line ("worker");
      end Start;
   or
      terminate;
   end select;
end Worker;

with Ada.Text_IO;
package body Shapes is
   task Worker is
      entry Start;
   end Worker;
   task body Worker is separate;
   procedure Draw is separate;
end Shapes;

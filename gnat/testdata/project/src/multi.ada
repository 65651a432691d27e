package Multi_A is
   procedure Hello;
end Multi_A;

with Ada.Text_IO;
package body Multi_A is
   procedure Hello is
   begin
      Ada.Text_IO.Put_Line ("hello from multi");
   end Hello;
end Multi_A;

package Multi_B is
   Value : constant Integer := 7;
end Multi_B;

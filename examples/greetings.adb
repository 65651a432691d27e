with Ada.Text_IO;
package body Greetings is
   procedure Say (Text : String) is
   begin
      Ada.Text_IO.Put_Line ("Hello, " & Text & "!");
   end Say;
end Greetings;

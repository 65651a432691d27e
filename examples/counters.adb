with Greetings;
package body Counters is
   Count : Natural := 0;

   procedure Step is
   begin
      Count := Count + 1;
   end Step;

   procedure Report is separate;
end Counters;

limited with Lb;
package La is
   type Item is record
      Count : Integer := 0;
      Owner : access Lb.Pair;
   end record;
   function Count_Of (I : Item) return Integer;
end La;

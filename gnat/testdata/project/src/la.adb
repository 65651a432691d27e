package body La is
   function Count_Of (I : Item) return Integer is
   begin
      return I.Count;
   end Count_Of;
end La;

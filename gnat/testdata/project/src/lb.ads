with La;
package Lb is
   type Pair is record
      First : La.Item;
   end record;
end Lb;

generic
   type Element is private;
package Stacks is
   procedure Push (E : Element);
   function Top return Element;
end Stacks;

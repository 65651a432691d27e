package body Stacks is
   Last : Element;
   procedure Push (E : Element) is
   begin
      Last := E;
   end Push;
   function Top return Element is
   begin
      return Last;
   end Top;
end Stacks;

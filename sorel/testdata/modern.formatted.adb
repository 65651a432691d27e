pragma Ada_2022;
limited with Shapes.Views;
private with Ada.Strings.Unbounded;
with Ada.Text_Io; use Ada.Text_Io;
package body Modern_Ada with Spark_Mode => Off is
   type Shape is interface;
   type Drawable is limited interface and Shape;
   type Sync is synchronized interface;
   type Empty is null record;
   type Child is new Parent with null record;
   type Tagged_Empty is abstract tagged limited null record;
   type Abstract_Rec is abstract tagged record
      Id : Natural := 0;
   end record;
   type Ext is new Abstract_Rec with record
      Name : Natural;
   end record
   with Pack;
   subtype Small is Integer range 0 .. 9
   with Static_Predicate => Small in 1 | 3 | 5 or else Small = 7;
   Counter : Natural := 0 with Atomic;
   function Area (S : Shape) return Float is abstract;
   overriding procedure Draw (D : Drawable);
   not overriding function Name (C : Child) return String;
   procedure Reset (X : in out Natural) is null;
   procedure Nothing is null
   with Inline;
   function Twice (X : Integer) return Integer is (2 * X);
   function Sign (X : Integer) return Integer is
   (if X > 0 then 1 elsif X < 0 then -1 else 0);
   function Kind (X : Integer) return String is
   (case X is
      when 0 => "zero",
      when others => "other")
   with Inline, Pre => X >= 0;
   function All_Positive (A : Vector) return Boolean is
   (for all E of A => E > 0);
   function Any_Zero (A : Vector) return Boolean is (for some E of A => E = 0);
   procedure Check (X : Integer)
   with Pre => X > 0 or else X = -1,
   Post => (if X > 0 then Counter > 0);
   procedure Check (X : Integer) is
      Y : constant Integer := (if X > 1 then X else 1);
   begin
      if (case X is when 1 => True, when others => False) then
         Counter := Counter + Y;
      elsif X = 2 then
         raise Program_Error with "two";
      else
         Counter := (declare Z : constant Integer := X * 2; begin Z + 1);
      end if;
   end Check;
   function Make return Ext is
   begin
      return Result : Ext do
         Result.Name := 1;
      end return;
   end Make;
   procedure Iterate (C : Container; Process : not null access procedure (Position : Cursor)) is
   begin
      for E of C loop
         Process (E);
      end loop;
   end Iterate;
   task type Worker with Cpu => 1 is
      entry Start;
   end Worker;
   protected type Guard with Lock_Free is
      procedure Set;
      private
      Flag : Boolean := False;
   end Guard;
   task body Worker is
   begin
      accept Start do
         null;
      end Start;
   end Worker;
   protected body Guard is
      procedure Set is
      begin
         Flag := True;
      end Set;
   end Guard;
   generic
      type Element is private;
      type Derived is new Parent with private;
      with procedure Visit (E : Element);
      with package Sets is new Generic_Sets (<>);
      with function "<" (L, R : Element) return Boolean is <>;
      with procedure Hook is null;
   package Local_Gen with Preelaborate is
      procedure Run;
   end Local_Gen;
   package body Local_Gen is
      procedure Run is null;
   end Local_Gen;
   package Inst is new Local_Gen (Integer, Child, Print, Int_Sets);
   Table : constant array (1 .. 3) of Integer := [for I in 1 .. 3 => I * I];
begin
   Counter := Twice (Counter);
end Modern_Ada;

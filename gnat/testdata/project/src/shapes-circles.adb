with Config;
package body Shapes.Circles is
   function Area (Radius : Integer) return Integer is
   begin
      return Config.Pi_Times_100 * Radius * Radius / 100;
   end Area;
end Shapes.Circles;

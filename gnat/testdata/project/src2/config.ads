package Config is
   Start : constant Integer := 42;
   Pi_Times_100 : constant Integer := 314;
end Config;

with Greetings;
with Counters;
procedure Hello is
begin
   Greetings.Say ("world");
   for I in 1 .. 3 loop
      Counters.Step;
   end loop;
   Counters.Report;
end Hello;

with Greetings;
separate (Counters)
procedure Report is
begin
   Greetings.Say ("step" & Natural'Image (Count));
end Report;

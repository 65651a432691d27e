-- Counts steps and reports the count through Greetings.
package Counters is
   procedure Step;
   procedure Report;
end Counters;

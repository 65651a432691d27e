-- Writes lines of greeting text.
package Greetings is
   procedure Say (Text : String);
end Greetings;

// Implemented with the screen and keyboard services.

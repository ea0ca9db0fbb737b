#include "CustomStandaloneFilterApp.h"

// The program supplies JUCE's application hook and entry point itself; JUCE's own standalone
// application is not used.
JUCE_CREATE_APPLICATION_DEFINE (CustomStandaloneFilterApp)
JUCE_MAIN_FUNCTION_DEFINITION

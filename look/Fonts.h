#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

/** The program's embedded typefaces, one font per face at the default height.

    The faces are parsed together the first time any of them is asked for; the application asks
    in its initialise() so that start-up pays for them at once. A font built before JUCE's font
    machinery is up crashes on Linux, so nothing here is a static object: the set lives from its
    first use until deleteInstance() or JUCE's shutdown, and every copy handed out shares the
    typeface, so copies stay valid after the set is gone.
*/
class Fonts : private juce::DeletedAtShutdown
{
public:
    static juce::Font InterphasesMedium();      ///< the main text face
    static juce::Font InterphasesBold();
    static juce::Font SupermolotDemiBold();     ///< also the title bar's face
    static juce::Font SupermolotCondDemiBold();
    static juce::Font SupermolotMedium();
    static juce::Font WingDings();              ///< the symbol face of the text editor

    /** Builds every face now if that has not happened yet. */
    static void create();

    JUCE_DECLARE_SINGLETON (Fonts, false)

private:
    Fonts();
    ~Fonts() override;

    static juce::Font fromData (const void* data, int size);

    const juce::Font interphasesMedium, interphasesBold, supermolotDemiBold,
        supermolotCondDemiBold, supermolotMedium, wingDings;

    JUCE_DECLARE_NON_COPYABLE (Fonts)
};

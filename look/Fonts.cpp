/*
 * Holds the embedded typefaces in one lazily made singleton. The first accessor call, or create(),
 * runs the constructor, which parses every face from its embedded bytes. Each accessor then
 * returns a copy of the stored font.
 */
#include "Fonts.h"

#include <FontData.h>

// Defines the storage that getInstance uses for the singleton's instance.
JUCE_IMPLEMENT_SINGLETON (Fonts)

Fonts::Fonts()
    : interphasesMedium (fromData (FontData::InterMedium_otf, FontData::InterMedium_otfSize)),
      interphasesBold (fromData (FontData::InterBold_otf, FontData::InterBold_otfSize)),
      supermolotDemiBold (fromData (FontData::RobotoBold_ttf, FontData::RobotoBold_ttfSize)),
      supermolotCondDemiBold (fromData (FontData::RobotoCondensedBold_ttf, FontData::RobotoCondensedBold_ttfSize)),
      supermolotMedium (fromData (FontData::RobotoMedium_ttf, FontData::RobotoMedium_ttfSize)),
      wingDings (fromData (FontData::D050000L_otf, FontData::D050000L_otfSize))
{
}

Fonts::~Fonts()
{
    // Clears the stored instance, so a later accessor call builds a new set instead of reaching
    // the deleted one.
    clearSingletonInstance();
}

juce::Font Fonts::fromData (const void* data, int size)
{
    // Builds a typeface from font-file bytes held in memory; the size is widened to size_t for the
    // call.
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
}

void Fonts::create() { getInstance(); }

juce::Font Fonts::InterphasesMedium() { return getInstance()->interphasesMedium; }
juce::Font Fonts::InterphasesBold() { return getInstance()->interphasesBold; }
juce::Font Fonts::SupermolotDemiBold() { return getInstance()->supermolotDemiBold; }
juce::Font Fonts::SupermolotCondDemiBold() { return getInstance()->supermolotCondDemiBold; }
juce::Font Fonts::SupermolotMedium() { return getInstance()->supermolotMedium; }
juce::Font Fonts::WingDings() { return getInstance()->wingDings; }

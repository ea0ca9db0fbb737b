/*
 * Static helpers shared by the form pages. show points a view at a form's address, or at an inline
 * page when there is none. styleScrollbars passes three palette colours to the view, and
 * getUnavailablePage builds the inline page's HTML.
 */
#include "MakerForm.h"

#include "Palette.h"

void MakerForm::show (KVWebViewer& viewer, const juce::URL& form, const juce::String& formName)
{
    // toString (true) keeps any query parameters. An empty result means the build has no address
    // for this form.
    const auto address = form.toString (true);

    if (address.isNotEmpty())
    {
        viewer.navigate (address.toStdString());
        return;
    }

    // A data address keeps the page inside the view's own navigation, so the page's listener
    // hears it load like any other.
    const auto page = "data:text/html;charset=utf-8," + juce::URL::addEscapeChars (getUnavailablePage (formName), false);
    viewer.navigate (page.toStdString());
}

void MakerForm::styleScrollbars (KVWebViewer& viewer, const Palette& palette)
{
    viewer.changeScrollbarLookAndFeel (palette.accentColour, palette.accentColour.brighter (0.4f), palette.backgroundColour);
}

juce::String MakerForm::getUnavailablePage (const juce::String& formName)
{
    // The name goes in as the title and again, lower-cased, in the sentence: "Contact form" reads
    // "The contact form is not available".
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"color-scheme\" content=\"dark\">"
           "<title>"
         + formName + "</title></head>"
                      "<body style=\"font-family: sans-serif; margin: 2em\"><p>The "
         + formName.toLowerCase()
         + " is not available: this build of the program has no address for it.</p></body></html>";
}

#pragma once

#include "Divider.h"
#include "IDropShadowCapable.h"
#include "IconButton.h"
#include "Icons.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Palette;

/** A one-line row for choosing one file or one folder: a folder button that opens the system's
    dialog, a thin divider, and a label with the chosen path.

    A cancelled dialog changes nothing. So does a choice that no longer exists when the dialog
    returns: it must never replace the owner's stored choice with nothing.
*/
class SingleFileSelectingComponent : public juce::Component,
                                     public IDropShadowCapable
{
public:
    /** Opens the dialog with the given flags and calls back with the chosen file, or with no
        file when the user cancelled. */
    using ChooserLauncher = std::function<void (juce::FileChooser&, int flags,
                                                std::function<void (const juce::File&)> onResult)>;

    explicit SingleFileSelectingComponent (ChooserLauncher launcher = launchNativeChooser);
    ~SingleFileSelectingComponent() override;

    /** Shows a stored choice (no file when it does not exist) without calling onFileChanged. */
    void setSelectedFile (const juce::File& file);
    const juce::File& getSelectedFile() const noexcept { return selectedFile; }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The system's file dialog, run asynchronously. */
    static void launchNativeChooser (juce::FileChooser&, int flags, std::function<void (const juce::File&)> onResult);

    std::function<void()> onFileChanged;
    int mode = 1;                ///< 0 chooses a file, 1 a folder; anything else does nothing
    juce::String filePatterns;   ///< the wildcards offered in file mode

    IconButton chooseButton;
    juce::Label pathLabel;
    Divider divider;

private:
    void chooseClicked();
    void chooserReturned (const juce::File& result);

    juce::File selectedFile;
    Palette* palette = nullptr;
    juce::SharedResourcePointer<Icons> icons;
    std::unique_ptr<juce::FileChooser> chooser;
    ChooserLauncher launcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleFileSelectingComponent)
};

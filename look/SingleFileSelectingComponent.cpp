/*
 * Runs a row for choosing one file or one folder. The button builds a FileChooser for the current
 * mode and hands it to the launcher. The launcher's callback reaches chooserReturned only while
 * this component still exists. A real, existing choice is stored, shown in the label and announced
 * through onFileChanged, while setSelectedFile shows a choice without announcing it. Colours and
 * fonts are taken from the palette on each look change, and resized lays out the button, divider
 * and label from left to right.
 */
#include "SingleFileSelectingComponent.h"

#include "FontScale.h"
#include "Palette.h"

SingleFileSelectingComponent::SingleFileSelectingComponent (ChooserLauncher launcherToUse)
    : launcher (std::move (launcherToUse))
{
    chooseButton.icon.setPath (icons->folderIcon->getOutlineAsPath());
    chooseButton.iconInset = 0.3f;
    chooseButton.onClick = [this] { chooseClicked(); };
    pathLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (chooseButton);
    addAndMakeVisible (pathLabel);
    addAndMakeVisible (divider);
}

SingleFileSelectingComponent::~SingleFileSelectingComponent() = default;

void SingleFileSelectingComponent::launchNativeChooser (juce::FileChooser& fileChooser, int flags,
                                                        std::function<void (const juce::File&)> onResult)
{
    // The result arrives after this function has returned, so the callback is moved into the
    // lambda and lives as long as the dialog does.
    fileChooser.launchAsync (flags, [onResult = std::move (onResult)] (const juce::FileChooser& fc)
    {
        onResult (fc.getResult());
    });
}

void SingleFileSelectingComponent::chooseClicked()
{
    int dialogFlags = juce::FileBrowserComponent::openMode;

    if (mode == 0)
    {
        // The chooser is held as a member so it stays alive while the asynchronous dialog is open.
        // A new click replaces the previous chooser.
        chooser = std::make_unique<juce::FileChooser> ("New File", juce::File(), filePatterns);
        dialogFlags |= juce::FileBrowserComponent::canSelectFiles;
    }
    else if (mode == 1)
    {
        chooser = std::make_unique<juce::FileChooser> ("New Folder", juce::File(), juce::String());
        dialogFlags |= juce::FileBrowserComponent::canSelectDirectories;
    }
    else
    {
        return;
    }

    // The dialog can return after the component has been deleted. The SafePointer is null by then,
    // and the result is dropped.
    juce::Component::SafePointer<SingleFileSelectingComponent> self (this);

    launcher (*chooser, dialogFlags, [self] (const juce::File& result)
    {
        if (self != nullptr)
            self->chooserReturned (result);
    });
}

void SingleFileSelectingComponent::chooserReturned (const juce::File& result)
{
    // A cancel, or a choice that vanished while the dialog was open.
    if (result == juce::File() || ! result.exists())
        return;

    selectedFile = result;
    pathLabel.setText (selectedFile.getFullPathName(), juce::dontSendNotification);

    if (onFileChanged)
        onFileChanged();
}

void SingleFileSelectingComponent::setSelectedFile (const juce::File& file)
{
    // A stored path that no longer exists is kept as no file, so the label is emptied rather than
    // showing a stale path.
    selectedFile = file.exists() ? file : juce::File();
    pathLabel.setText (selectedFile.getFullPathName(), juce::dontSendNotification);
}

void SingleFileSelectingComponent::lookAndFeelChanged()
{
    palette = dynamic_cast<Palette*> (&getLookAndFeel());

    if (palette == nullptr)
        return;

    pathLabel.setColour (juce::Label::textColourId, palette->brightTextColour);
    pathLabel.setFont (palette->mainFont);
    // Both ends of the icon's gradient get the same colour, so the folder icon is drawn in one
    // flat colour.
    chooseButton.setColour (paletteColour3Id, palette->brightTextColour);
    chooseButton.setColour (paletteColour9Id, palette->brightTextColour);
    divider.setColour (Divider::backgroundColourId, palette->brightTextColour.withAlpha ((juce::uint8) 0x1a));
}

void SingleFileSelectingComponent::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->controlColour2);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), palette->cornerRadius);
}

void SingleFileSelectingComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // With uiScale 1 and a 300-by-40 row, the button is a 40-pixel square at the left. The divider
    // is 2 wide and 28 tall, starting at y 6, and the label is 258 wide from x 42. In a square row
    // the divider and the label get zero width.
    const auto g = palette != nullptr ? (int) (2.0f * palette->uiScale) : 2;
    const auto side = juce::jmin (w, h);

    chooseButton.setBounds (0, 0, side, h);

    const auto dividerWidth = juce::jmin (w - side, g);
    divider.setBounds (side, h / 6, juce::jmax (dividerWidth, 0), juce::jmax (h - 2 * (h / 6), 0));

    pathLabel.setBounds (side + dividerWidth, 0, juce::jmax (w - side - dividerWidth, 0), h);
    FontScale::scale (pathLabel, 0.25);
}

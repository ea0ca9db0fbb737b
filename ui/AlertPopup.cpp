/*
 * Shows one AlertDialouge as a popup: the constructor copies its options, title and message, and
 * init makes one button for each option, wires its action and fills the read-only message editor.
 * resized puts the title strip at the top, the message text beneath it and the row of buttons
 * along the bottom. boundsInWindow places the popup over the main window: the middle three fifths
 * of its width and the middle third of its height.
 */
#include "AlertPopup.h"

#include "Palette.h"

AlertPopup::AlertPopup (const AlertDialouge& alert)
    : options (alert.options),
      title (alert.title),
      message (alert.message)
{
    init();
}

AlertPopup::~AlertPopup() = default;

juce::Rectangle<int> AlertPopup::boundsInWindow (juce::Rectangle<int> r)
{
    const auto w = r.getWidth();
    const auto h = r.getHeight();
    // For a window of 1000 by 600, the popup lands at (200, 200, 600, 200).
    return { r.getX() + w / 5, r.getY() + h / 3, juce::jmax (0, w - 2 * (w / 5)), juce::jmax (0, h - 2 * (h / 3)) };
}

void AlertPopup::init()
{
    titleLabel.setText (title, juce::dontSendNotification);

    for (const auto& option : options)
    {
        auto* button = buttons.add (std::make_unique<juce::TextButton>());
        addAndMakeVisible (button);
        button->setButtonText (option.text);

        switch (option.clickAction)
        {
            case OptionButton::closeAlert:
                button->onClick = [this] { closePage(); };
                break;

            case OptionButton::runCallback:
                // The callback is captured by value, so the button keeps its own copy.
                button->onClick = [callback = option.callback]
                {
                    // The callback may close or delete this popup, and with it this button and
                    // this lambda: it runs from a copy of its own.
                    if (auto run = callback)
                        run();
                };
                break;

            // Options with any other action get a button whose click does nothing.
            default:
                break;
        }
    }

    addAndMakeVisible (messageEditor);
    messageEditor.setMultiLine (true, true);
    messageEditor.setReadOnly (true);
    messageEditor.insertTextAtCaret ({ message, 0, 1, 0.15f });
}

void AlertPopup::lookAndFeelChanged()
{
    // The base call runs first, and palette is checked only after it.
    PopupPage::lookAndFeelChanged();

    if (palette == nullptr)
        return;

    messageEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    messageEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
}

void AlertPopup::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), palette->cornerRadius);
}

void AlertPopup::resized()
{
    auto area = getLocalBounds();
    createTitleArea (area);

    const auto left = area.getX() + 20;
    const auto top = area.getY() + 20;
    const auto width = juce::jmax (0, area.getWidth() - 40);
    const auto height = juce::jmax (0, area.getHeight() - 40);

    // The button row is at least 50 pixels or a tenth of the popup's height, whichever is larger,
    // but never more than the space there is; the message takes what remains above it.
    const auto rowHeight = juce::jmin (height, juce::jmax (50, getHeight() / 10));
    const auto textHeight = height - rowHeight;

    if (! buttons.isEmpty())
    {
        // The row is shared out evenly; buttons keep 2 pixels from each share's edges, the
        // first one none on its left.
        const auto share = width / juce::jmax (1, buttons.size());
        const auto rowY = top + textHeight;
        auto shareStart = left;
        auto remaining = width;

        for (int i = 0; i < buttons.size(); ++i)
        {
            const auto taken = juce::jmin (remaining, share);
            const auto isFirst = i == 0;
            const auto isLast = i == buttons.size() - 1;
            const auto x = isFirst ? shareStart : shareStart + 2;
            const auto buttonWidth = juce::jmax (0, taken - (isFirst ? 2 : (isLast ? 2 : 4)));

            buttons[i]->setBounds (x, rowY, buttonWidth, rowHeight);
            shareStart += taken;
            remaining -= taken;
        }
    }

    messageEditor.setBounds (left, top, width, textHeight);
}

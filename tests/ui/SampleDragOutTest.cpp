#include "SampleLibraryRig.h"
#include "XdndDropTarget.h"
#include "XvfbDisplay.h"

namespace
{
    // Outlives JUCE's shutdown: Xlib ends the process when the server JUCE uses goes away.
    XvfbDisplay& sharedDisplay()
    {
        static XvfbDisplay display;
        return display;
    }
}

// A row's name pressed and dragged onto a real drop target (a GTK window over XDND) hands over
// that row's file, and the release opens no menu.
TEST (SampleDragOut, DraggingANameDropsThatRowsFile)
{
    auto& display = sharedDisplay();
    ASSERT_TRUE (display.isRunning());

    SampleLibraryRig library;
    const auto first = library.addSample ("New Sample 1.wav");
    library.addSample ("New Sample 2.wav");

    SamplesPopup popup (*library.rig.processor);
    popup.setLookAndFeel (&library.lnf);
    popup.setName ("SamplesHost");
    popup.setBounds (50, 50, 700, 500);
    popup.addToDesktop (0);
    popup.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return display.waitForWindow ("SamplesHost", 20).has_value(); }, 10000));

    juce::StringArray menus;
    popup.getChart().onItemMenu = [&] (const SampleInfoItem& item, TableItemButton&) { menus.add (item.file.getFileName()); };

    XdndDropTarget target (display, { 800, 50, 300, 200 });
    ASSERT_TRUE (target.isReady());

    auto* name = SampleLibraryRig::nameButton (popup.getChart(), 1);
    ASSERT_NE (name, nullptr);
    ASSERT_EQ (name->getButtonText(), "New Sample 1");

    ASSERT_TRUE (target.dragFrom (name->getScreenBounds().getCentre()));
    ASSERT_TRUE (target.waitForDrops (1, 20000));
    ASSERT_EQ (target.getDrops().size(), 1u);

    const auto drop = target.getDrops()[0];
    ASSERT_EQ (drop.size(), 1);
    EXPECT_EQ (juce::URL (drop[0]).getLocalFile(), first);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_EQ (popup.getChart().getTable().getSelectedRow (0), 1);

    pumpMessagesFor (300);
    EXPECT_TRUE (menus.isEmpty());

    popup.removeFromDesktop();
    popup.setLookAndFeel (nullptr);
}

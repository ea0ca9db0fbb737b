/*
 * Snapshots the rig's 800 by 100 view and checks pixels by palette colour: accent red for the
 * waveform and the silent middle line, blue for greyed-out parts, whitish for the hover outline
 * and the play head. The recorded signals are chosen so that every expected row can be computed:
 * +0.25 draws at row 25, −0.25 at row 74 and 0 at row 50. Ticks are driven by calling
 * timerCallback directly, and hover by calling mouseEnter and mouseExit with made-up events.
 */
#include "WaveformRig.h"

#include "Probe.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // Each colour is recognised by its dominant channel; isWhitish needs equal channels above
    // 0x90, so the 0x505050 ground never matches.
    bool isAccent (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 40 && c.getBlue() < 40; }
    bool isGreyedOut (juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 40 && c.getGreen() < 40; }
    bool isWhitish (juce::Colour c) { return c.getRed() > 0x90 && c.getRed() == c.getGreen() && c.getGreen() == c.getBlue(); }

    bool anyColumn (const juce::Image& image, int y, int fromX, int toX, const std::function<bool (juce::Colour)>& test)
    {
        for (int x = fromX; x < toX; ++x)
            if (test (image.getPixelAt (x, y)))
                return true;

        return false;
    }

    // True when no pixel fails the test, which also makes an empty range true.
    bool allColumns (const juce::Image& image, int y, int fromX, int toX, const std::function<bool (juce::Colour)>& test)
    {
        return ! anyColumn (image, y, fromX, toX, [&test] (juce::Colour c) { return ! test (c); });
    }

    bool anyWhiteColumn (const juce::Image& image)
    {
        // Rows 10 and 90 lie away from the middle line and the ±0.25 rows, so a whitish pixel
        // there comes from a full-height mark such as the play head.
        for (int y : { 10, 90 })
            if (anyColumn (image, y, 0, image.getWidth(), isWhitish))
                return true;

        return false;
    }

    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        // A synthetic event with the view as both its event component and its original component,
        // at the current time, with no clicks, so that hover handlers can be called without a
        // window.
        return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position, now, 0, false };
    }
}

TEST (WaveFormVisualizer, WithoutARecordingDrawsTheAccentLineAcrossTheMiddleAndNoPlayHead)
{
    WaveformRig rig;
    const auto image = probe::snapshot (rig.view);

    // The ground at (400, 20): the palette's 0x707070 after the view's darkening.
    EXPECT_TRUE (probe::near (image.getPixelAt (400, 20), juce::Colour (0xff505050)));
    EXPECT_TRUE (allColumns (image, 50, 8, 792, isAccent));
    // Five rows above the middle nothing is red, so the line is thin.
    EXPECT_FALSE (anyColumn (image, 45, 0, 800, isAccent));
    EXPECT_FALSE (anyWhiteColumn (image));
}

TEST (WaveFormVisualizer, WithoutAPaletteDrawsNothing)
{
    WaveformRig rig;
    rig.record (4800, [] (juce::int64) { return 0.25f; });
    rig.view.setLookAndFeel (nullptr);

    EXPECT_TRUE (probe::isEmpty (probe::snapshot (rig.view)));
}

TEST (WaveFormVisualizer, TakesEveryStepthFrameAcrossTheWholeWidth)
{
    // 480,000 frames on 800 pixels: step 600. Only every 600th frame is high, so any other step
    // would draw low points too.
    WaveformRig rig;
    rig.record (480000, [] (juce::int64 k) { return k % 600 == 0 ? 0.25f : -0.25f; });
    const auto image = probe::snapshot (rig.view);

    // Row 25 is where +0.25 draws; columns 0 and 799 are left out of the check.
    EXPECT_TRUE (allColumns (image, 25, 1, 799, isAccent));
    EXPECT_FALSE (anyColumn (image, 75, 0, 800, isAccent));
}

TEST (WaveFormVisualizer, DrawsEveryFrameOfARecordingShorterThanTheWidth)
{
    // 100 frames on 800 pixels: step 1, points 8 pixels apart, alternating high and low.
    WaveformRig rig;
    rig.record (100, [] (juce::int64 k) { return k % 2 == 0 ? 0.25f : -0.25f; });
    const auto image = probe::snapshot (rig.view);

    for (int point = 1; point < 99; ++point)
        EXPECT_TRUE (isAccent (image.getPixelAt (point * 8, point % 2 == 0 ? 25 : 74))) << point;
}

TEST (WaveFormVisualizer, MapsHalfScaleToTheEdgesAndClipsBeyond)
{
    struct Case
    {
        float value;
        int row;
    };
    // ±0.7 lies beyond half scale and clips to row 0 or row 99; NaN draws on the middle row, like
    // 0.
    const Case cases[] = { { 0.25f, 25 }, { -0.25f, 74 }, { 0.7f, 0 }, { -0.7f, 99 }, { 0.0f, 50 }, { std::numeric_limits<float>::quiet_NaN(), 50 } };

    for (const auto& c : cases)
    {
        WaveformRig rig;
        rig.record (48000, [&c] (juce::int64) { return c.value; });
        const auto image = probe::snapshot (rig.view);

        EXPECT_TRUE (allColumns (image, c.row, 20, 780, isAccent)) << c.value;

        for (int row = 0; row < 100; row += 5)
        {
            // Rows within 2 of the expected one may hold the line's own thickness.
            if (std::abs (row - c.row) > 2)
            {
                EXPECT_FALSE (anyColumn (image, row, 20, 780, isAccent)) << c.value << " at row " << row;
            }
        }
    }
}

TEST (WaveFormVisualizer, GreysOutWhatLiesOutsideTheTrimRangeAndOutlinesTheRangeOnHover)
{
    WaveformRig rig;
    rig.record (48000, [] (juce::int64) { return 0.25f; });
    // Trim 0.25 to 0.75 on 800 pixels has its edges at x 200 and x 600; the checks leave 2 pixels
    // on either side of each edge.
    rig.processor.setTrimRange (0.25f, 0.75f);
    auto image = probe::snapshot (rig.view);

    EXPECT_TRUE (allColumns (image, 25, 10, 198, isGreyedOut));
    EXPECT_TRUE (allColumns (image, 25, 202, 598, isAccent));
    EXPECT_TRUE (allColumns (image, 25, 602, 790, isGreyedOut));
    EXPECT_FALSE (anyColumn (image, 60, 10, 790, isWhitish));

    rig.view.mouseEnter (mouseAt (rig.view, { 400.0f, 50.0f }));
    image = probe::snapshot (rig.view);

    // With hover, the outline marks both trim edges and nothing between them or outside them.
    EXPECT_TRUE (isWhitish (image.getPixelAt (200, 60)));
    EXPECT_TRUE (isWhitish (image.getPixelAt (600, 60)));
    EXPECT_FALSE (anyColumn (image, 60, 203, 597, isWhitish));
    EXPECT_FALSE (anyColumn (image, 60, 10, 197, isWhitish));

    // Leaving at x 900, outside the view, removes the outline.
    rig.view.mouseExit (mouseAt (rig.view, { 900.0f, 50.0f }));
    EXPECT_FALSE (anyColumn (probe::snapshot (rig.view), 60, 10, 790, isWhitish));
}

TEST (WaveFormVisualizer, HoverShowsNothingWhileTheViewIsDisabled)
{
    WaveformRig rig;
    rig.record (48000, [] (juce::int64) { return 0.25f; });
    rig.view.setEnabled (false);
    rig.view.mouseEnter (mouseAt (rig.view, { 400.0f, 50.0f }));

    EXPECT_FALSE (anyColumn (probe::snapshot (rig.view), 60, 10, 790, isWhitish));
}

TEST (WaveFormVisualizer, ThePlayHeadFollowsThePreviewPositionOnEachTick)
{
    WaveformRig rig;
    rig.record (48000, [] (juce::int64) { return 0.0f; });
    // 12000 of 48000 frames is a quarter of the width: x 200, drawn as a play head across columns
    // 199 and 200.
    rig.processor.setPreviewPosition (12000);
    // The tick is what makes the view read the new position.
    rig.view.timerCallback();
    const auto image = probe::snapshot (rig.view);

    EXPECT_TRUE (isWhitish (image.getPixelAt (199, 10)) && isWhitish (image.getPixelAt (200, 10)));
    EXPECT_FALSE (anyColumn (image, 10, 202, 800, isWhitish));
}

TEST (WaveFormVisualizer, TicksOnlyWhileATakeOrThePreviewRunsAndShowsASeekMadeElsewhere)
{
    using State = NewProjectAudioProcessor::PlaybackState;
    WaveformRig rig;
    rig.record (48000, [] (juce::int64) { return 0.0f; });

    // The stopped take's notice started the tick; with nothing running the tick ends.
    rig.view.timerCallback();
    EXPECT_FALSE (rig.view.isTimerRunning());

    rig.processor.setPlaybackState (State::playing, juce::sendNotification);
    rig.view.timerCallback();
    EXPECT_TRUE (rig.view.isTimerRunning());

    rig.processor.setPlaybackState (State::paused, juce::sendNotification);
    rig.view.timerCallback();
    EXPECT_FALSE (rig.view.isTimerRunning());

    // A seek while paused comes from the window, which tells the view.
    rig.processor.setPreviewPosition (12000);
    // Without a running tick, followProcessor is what brings the seek into the picture.
    rig.view.followProcessor();
    const auto image = probe::snapshot (rig.view);
    EXPECT_TRUE (isWhitish (image.getPixelAt (199, 10)) && isWhitish (image.getPixelAt (200, 10)));
    EXPECT_FALSE (rig.view.isTimerRunning());
}

TEST (WaveFormVisualizer, ATakeInProgressGrowsFromTheLeftAcrossThePreparedRoomWithoutPlayHead)
{
    WaveformRig rig;
    // The take is still recording, because stop is false.
    rig.record (48000, [] (juce::int64) { return 0.25f; }, false);
    rig.view.timerCallback();
    const auto image = probe::snapshot (rig.view);

    const auto capacity = rig.processor.recordBuffer.getCapacity();
    ASSERT_GT (capacity, 2 * 48000);
    // The take fills 48000 of the buffer's capacity, scaled to 800 pixels; a capacity above 96000
    // keeps the edge below x 400.
    const auto edge = (int) (800 * 48000 / capacity);

    EXPECT_TRUE (allColumns (image, 25, 4, edge - 2, isAccent));
    // To the right of the edge the empty room shows the middle line.
    EXPECT_TRUE (allColumns (image, 50, edge + 3, 790, isAccent));
    EXPECT_FALSE (anyColumn (image, 25, edge + 3, 800, isAccent));
    EXPECT_FALSE (anyWhiteColumn (image));
}

// A take that stops between two ticks, with no block since the last one: the stop alone changes
// the picture (the take across the whole width, and the play head). The view is drawn from its
// last painted picture, as a window shows it, so a view that did not repaint shows the take
// still squeezed to the left.
TEST (WaveFormVisualizer, ATakeStoppedBetweenTicksIsRedrawnAcrossTheWholeWidth)
{
    WaveformRig rig;
    juce::Component window;
    window.setBounds (rig.view.getBounds());
    window.addAndMakeVisible (rig.view);
    // Buffered to an image, the view shows its last painted picture in the window's snapshot, so a
    // missing repaint would be visible.
    rig.view.setBufferedToImage (true);

    rig.record (48000, [] (juce::int64) { return 0.25f; }, false);
    rig.view.timerCallback();
    ASSERT_FALSE (anyColumn (probe::snapshot (window), 25, 400, 800, isAccent)) << "the take grows from the left";

    rig.processor.setRecording (false);
    // The tick after the stop has to repaint, even though no block has arrived.
    rig.view.timerCallback();
    const auto image = probe::snapshot (window);

    EXPECT_TRUE (allColumns (image, 25, 4, 790, isAccent));
    EXPECT_TRUE (anyColumn (image, 10, 0, 2, isWhitish)) << "the play head at the start";
}

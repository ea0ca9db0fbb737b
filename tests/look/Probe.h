#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

/** Helpers for drawing into images and reading pixels back. */
namespace probe
{
    inline juce::Image draw (int w, int h, const std::function<void (juce::Graphics&)>& painter)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        painter (g);
        return image;
    }

    inline juce::Image snapshot (juce::Component& c)
    {
        return draw (c.getWidth(), c.getHeight(), [&] (juce::Graphics& g) { c.paintEntireComponent (g, true); });
    }

    /** Colours equal within a small tolerance per channel (antialiasing, premultiplication). */
    inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };

        if (diff (actual.getAlpha(), expected.getAlpha()) <= tolerance
            && (expected.getAlpha() == 0
                || (diff (actual.getRed(), expected.getRed()) <= tolerance
                    && diff (actual.getGreen(), expected.getGreen()) <= tolerance
                    && diff (actual.getBlue(), expected.getBlue()) <= tolerance)))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "0x" << actual.toDisplayString (true)
                                             << " instead of 0x" << expected.toDisplayString (true);
    }

    inline bool isEmpty (const juce::Image& image, juce::Rectangle<int> area = {})
    {
        area = area.isEmpty() ? image.getBounds() : area;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    /** The most opaque pixel of an area: for text in one colour, that colour. */
    inline juce::Colour strongest (const juce::Image& image, juce::Rectangle<int> area = {})
    {
        area = area.isEmpty() ? image.getBounds() : area;
        juce::Colour best (0x00000000);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);

        return best;
    }

    /** The brightest pixel of an area: for light text on a dark ground, the text's colour. */
    inline juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Colour best (0xff000000);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > best.getBrightness())
                    best = image.getPixelAt (x, y);

        return best;
    }

    /** The bounds of all pixels that differ from the given colour by more than a little. */
    inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background = {})
    {
        juce::Rectangle<int> bounds;
        bool any = false;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! near (image.getPixelAt (x, y), background, 40))
                {
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    bounds = any ? bounds.getUnion (pixel) : pixel;
                    any = true;
                }

        return bounds;
    }
}

#pragma once

#include "MessagePump.h"
#include "ProcessorRig.h"

#include <ModernLNF.h>
#include <SampleChart.h>
#include <SamplesPopup.h>

#include <gtest/gtest.h>

/*  A sample library for one test: a processor with its own HOME and stores, the program's theme
    as the default look, and real WAV files in a samples folder, catalogued as the program
    catalogues its recordings.
*/
struct SampleLibraryRig
{
    SampleLibraryRig()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        folder.createDirectory();
    }

    ~SampleLibraryRig()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** A stereo 48 kHz float WAV file: a sine of the frequency for toneSeconds, then silence up
        to seconds. */
    static bool writeTone (const juce::File& file, double frequency, double seconds, double toneSeconds = -1.0)
    {
        constexpr double rate = 48000.0;
        const auto numFrames = (int) (seconds * rate);
        const auto toneFrames = toneSeconds < 0.0 ? numFrames : (int) (toneSeconds * rate);

        juce::AudioBuffer<float> buffer (2, numFrames);
        buffer.clear();

        for (int i = 0; i < toneFrames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();
        return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
    }

    /** Writes a tone file into the samples folder and catalogues it; a sample of an earlier run
        is in the persistent list only. */
    juce::File addSample (const juce::String& fileName, double lengthInSeconds = 0.2, bool thisRun = true,
                          double frequency = 440.0)
    {
        const auto file = folder.getChildFile (fileName);
        EXPECT_TRUE (writeTone (file, frequency, lengthInSeconds));

        if (thisRun)
        {
            samples->catalougeSample (file, "processor", lengthInSeconds);
            return file;
        }

        juce::ValueTree entry { juce::Identifier (file.getFullPathName()) };
        entry.setProperty ("filePath", file.getFullPathName(), nullptr);
        entry.setProperty ("processorUUID", "earlier", nullptr);
        entry.setProperty ("lengthInSeconds", lengthInSeconds, nullptr);
        samples->dataTree.getChild (0).appendChild (entry, nullptr);
        return file;
    }

    bool inCatalogue (const juce::File& file) const
    {
        return samples->dataTree.getChild (0).getChildWithName (juce::Identifier (file.getFullPathName())).isValid();
    }

    bool inSession (const juce::File& file) const
    {
        return samples->currentSession.getChildWithName (juce::Identifier (file.getFullPathName())).isValid();
    }

    /** The file names of the rows, top to bottom. */
    static juce::StringArray rowNames (SampleChart& chart)
    {
        juce::StringArray names;

        for (const auto& item : chart.getData())
            names.add (item.file.getFileName());

        return names;
    }

    /** A click as the user makes it: the button acts on the next turn of the message loop. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessagesFor (30);
    }

    /** Picks the menu item with this text, as a click on it does. */
    static bool pick (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().text == text && it.getItem().action != nullptr)
            {
                it.getItem().action();
                return true;
            }
        }

        return false;
    }

    static juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);

        return texts;
    }

    static TableItemButton* nameButton (SampleChart& chart, int row)
    {
        return dynamic_cast<TableItemButton*> (chart.getTable().getCellComponent (SampleChart::nameColumnId, row));
    }

    ProcessorRig rig;
    ModernLNF lnf;
    juce::SharedResourcePointer<SampleManager> samples;
    const juce::File folder = rig.home.getFolder().getChildFile ("Samples");
};

#pragma once

// What the browser tests on a display share: the display, a window, the environment of the
// web processes and a tone to play.

#include <LocalHttpServer.h>
#include <PulseServer.h>
#include <XvfbDisplay.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <optional>

namespace BrowserTestSupport
{
    // The display outlives the test and JUCE's shutdown: Xlib ends the process when a server that
    // JUCE or GTK is still connected to goes away, so it stops only after main has returned.
    inline XvfbDisplay& testDisplay()
    {
        static XvfbDisplay display;
        return display;
    }

    // The window the browser lives in: JUCE paints it blue wherever the browser does not cover it.
    struct HostWindow : juce::Component
    {
        HostWindow()
        {
            setOpaque (true);
            setBounds (0, 0, 400, 300);
            addToDesktop (0);
            setVisible (true);
        }

        ~HostWindow() override { removeFromDesktop(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::blue); }
    };

    // Sets variables in this process (so that the web processes it starts inherit them) and
    // puts the old values back when it goes.
    struct ScopedEnvironment
    {
        explicit ScopedEnvironment (const juce::StringPairArray& variables)
        {
            for (auto& key : variables.getAllKeys())
            {
                const auto* old = std::getenv (key.toRawUTF8());
                previous.emplace_back (key, old != nullptr ? std::optional<juce::String> (old) : std::nullopt);
                setenv (key.toRawUTF8(), variables[key].toRawUTF8(), 1);
            }
        }

        ~ScopedEnvironment()
        {
            for (auto& [key, value] : previous)
            {
                if (value.has_value())
                    setenv (key.toRawUTF8(), value->toRawUTF8(), 1);
                else
                    unsetenv (key.toRawUTF8());
            }
        }

        std::vector<std::pair<juce::String, std::optional<juce::String>>> previous;
    };

    /** A sine tone at half scale as a 16-bit WAV file. */
    inline juce::MemoryBlock makeToneWav (double frequency, double seconds, double rate = 48000.0, int channels = 2)
    {
        juce::AudioBuffer<float> tone (channels, (int) (rate * seconds));

        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < channels; ++ch)
                tone.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        juce::MemoryBlock wav;
        {
            auto stream = std::make_unique<juce::MemoryOutputStream> (wav, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, 0));

            if (writer != nullptr)
            {
                stream.release();
                writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
            }
        }
        return wav;
    }

    // A private sound server into which the web processes started from here play, a page
    // that plays a 440 Hz tone at half scale, and a window for the views.
    struct TonePageScene
    {
        TonePageScene()
            : environment (server.getClientEnvironment())
        {
            http.serve ("/tone.wav", makeToneWav (440.0, 10.0), "audio/wav");
            http.serve ("/tone.html", juce::String ("<html><body><audio autoplay loop src=\"/tone.wav\"></audio></body></html>"),
                        "text/html");
        }

        std::string getPageUrl() const { return http.getUrl ("/tone.html").toStdString(); }

        /** True when the server has a stream of this (non-zero) process. */
        bool isPlaying (int processId) const
        {
            for (auto& input : server.getSinkInputs())
                if (processId != 0 && input.processId == processId)
                    return true;

            return false;
        }

        PulseServer server;
        ScopedEnvironment environment;
        LocalHttpServer http;
        HostWindow window;
    };
}

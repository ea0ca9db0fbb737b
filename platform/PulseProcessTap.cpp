#include "PulseProcessTap.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace
{
    constexpr const char* sinkNamePrefix = "TrellmoorTap-";
    constexpr const char* sinkDescription = "TrellmoorTap";
    constexpr const char* deviceName = "TrellmoorAggregateDevice";
    constexpr const char* processIdProperty = "application.process.id";
    constexpr int sinkAppearanceTimeoutMs = 5000;
    constexpr int sinkLookUpPeriodMs = 50;

    bool processExists (int pid)
    {
        return pid > 0 && juce::File ("/proc/" + juce::String (pid)).isDirectory();
    }

    bool isValidRate (double rate)
    {
        return rate >= 8000.0 && rate <= 384000.0;
    }

    /** The pid in a private sink's name inside a module argument, or 0 when there is none. */
    int pidOfPrivateSink (const char* moduleArgument)
    {
        const auto argument = juce::String (juce::CharPointer_UTF8 (moduleArgument != nullptr ? moduleArgument : ""));
        const auto key = juce::String ("sink_name=") + sinkNamePrefix;
        const auto start = argument.indexOf (key);

        if (start < 0)
            return 0;

        const auto digits = argument.substring (start + key.length()).initialSectionContainingOnly ("0123456789");
        return digits.isEmpty() ? 0 : digits.getIntValue();
    }

    juce::String stringOf (const char* text)
    {
        return text != nullptr ? juce::String (juce::CharPointer_UTF8 (text)) : juce::String();
    }

    void release (pa_operation* operation)
    {
        if (operation != nullptr)
            pa_operation_unref (operation);
    }

    /** Collects the index of every listed object that one of the given modules owns. */
    template <typename Info>
    void collectOwnedBy (const Info* info, const std::vector<juce::uint32>& modules, std::vector<juce::uint32>& found)
    {
        if (info != nullptr && std::find (modules.begin(), modules.end(), info->owner_module) != modules.end())
            found.push_back (info->index);
    }
}

PulseProcessTap::PulseProcessTap (const juce::String& serverAddress)
    : context ("QuorvantelDaemon", serverAddress),
      silence ((size_t) (framesPerBuffer * numChannels), 0.0f),
      sinkSerial ((juce::uint32) juce::Random().nextInt())
{
}

PulseProcessTap::~PulseProcessTap()
{
    reset();
}

PulseProcessTap::ObjectID PulseProcessTap::translatePIDToProcessObject (int pid)
{
    return processExists (pid) ? (ObjectID) pid : unknownObject;
}

bool PulseProcessTap::isPrivateSinkOf (const juce::String& sinkName, int pid)
{
    return sinkName.startsWith (sinkNamePrefix + juce::String (pid) + "-");
}

juce::String PulseProcessTap::nextSinkName (const char* kind)
{
    // A fresh name every time: the server may still be removing a sink unloaded a moment ago.
    return sinkNamePrefix + juce::String ((int) getpid()) + "-" + juce::String (++sinkSerial) + "-" + kind;
}

//==============================================================================
PulseProcessTap::Status PulseProcessTap::prepare()
{
    PulseContext::ScopedLock lock (context);

    if (sinks != nullptr)
        return noError;

    if (const auto status = connect(); status != noError)
        return status;

    unloadAbandonedSinks();

    if (const auto status = loadSink(); status != noError)
        return status;

    return startRecording (sinks->rate);
}

bool PulseProcessTap::hasFailed()
{
    PulseContext::ScopedLock lock (context);

    return sinks != nullptr
        && (failed.load()
            || ! context.isConnected()
            || stream == nullptr
            || pa_stream_get_state (stream) != PA_STREAM_READY);
}

void PulseProcessTap::reset()
{
    PulseContext::ScopedLock lock (context);
    resetWithLock();
}

void PulseProcessTap::resetWithLock()
{
    device.reset();
    stopRecording();

    if (context.isConnected())
    {
        // The server is still there (a sink or the recording broke): leave it as it was.
        if (tap != nullptr)
        {
            const auto moved = std::move (tap->originalSinks);
            tap.reset();

            for (const auto& [input, sink] : moved)
                moveStream (input, sink);
        }

        if (sinks != nullptr && sinks->captureModule != PA_INVALID_INDEX)
            context.waitFor (pa_context_unload_module (context.get(), sinks->captureModule, nullptr, nullptr));
    }

    tap.reset();
    sinks.reset();

    // Events and look-ups still under way point at this object.
    context.disconnect();
    failed = false;
}

//==============================================================================
PulseProcessTap::Status PulseProcessTap::connect()
{
    if (context.isConnected())
        return noError;

    if (! context.connect())
        return fail (PA_ERR_CONNECTIONREFUSED, "cannot reach the sound server: " + context.getLastError());

    pa_context_set_subscribe_callback (context.get(), subscriptionCallback, this);
    context.waitFor (pa_context_subscribe (context.get(),
                                           (pa_subscription_mask_t) (PA_SUBSCRIPTION_MASK_SINK_INPUT
                                                                     | PA_SUBSCRIPTION_MASK_SINK
                                                                     | PA_SUBSCRIPTION_MASK_SERVER),
                                           nullptr, nullptr));
    return noError;
}

void PulseProcessTap::unloadAbandonedSinks()
{
    // Modules stay loaded when the client that loaded them dies: a private sink whose owner is
    // gone (or is this process, which holds none yet) would otherwise stay for good, and keep
    // the streams it held away from the user.
    auto onModule = [] (pa_context*, const pa_module_info* info, int, void* result)
    {
        if (info == nullptr)
            return;

        const auto owner = pidOfPrivateSink (info->argument);

        if (owner > 0 && (owner == (int) getpid() || ! processExists (owner)))
            static_cast<std::vector<juce::uint32>*> (result)->push_back (info->index);
    };

    std::vector<juce::uint32> abandoned;
    context.waitFor (pa_context_get_module_info_list (context.get(), onModule, &abandoned));

    if (abandoned.empty())
        return;

    struct Search
    {
        std::vector<juce::uint32> modules, sinks, streams;
    } search { abandoned, {}, {} };

    context.waitFor (pa_context_get_sink_info_list (context.get(), [] (pa_context*, const pa_sink_info* info, int, void* s)
    {
        auto& found = *static_cast<Search*> (s);
        collectOwnedBy (info, found.modules, found.sinks);
    }, &search));

    context.waitFor (pa_context_get_sink_input_info_list (context.get(), [] (pa_context*, const pa_sink_input_info* info, int, void* s)
    {
        auto& found = *static_cast<Search*> (s);

        if (info != nullptr
            && std::find (found.sinks.begin(), found.sinks.end(), info->sink) != found.sinks.end()
            && std::find (found.modules.begin(), found.modules.end(), info->owner_module) == found.modules.end())
            found.streams.push_back (info->index);
    }, &search));

    for (const auto input : search.streams)
        moveStream (input, PA_INVALID_INDEX);

    for (const auto index : abandoned)
        context.waitFor (pa_context_unload_module (context.get(), index, nullptr, nullptr));
}

PulseProcessTap::Status PulseProcessTap::loadSink()
{
    struct Default
    {
        juce::String name;
        juce::uint32 rate = 0;
    } userSink;

    context.waitFor (pa_context_get_server_info (context.get(), [] (pa_context*, const pa_server_info* info, void* result)
    {
        if (info != nullptr)
            static_cast<Default*> (result)->name = stringOf (info->default_sink_name);
    }, &userSink));

    if (userSink.name.isNotEmpty())
        context.waitFor (pa_context_get_sink_info_by_name (context.get(), userSink.name.toRawUTF8(),
                                                           [] (pa_context*, const pa_sink_info* info, int, void* result)
        {
            if (info != nullptr)
                static_cast<Default*> (result)->rate = info->sample_spec.rate;
        }, &userSink));

    if (userSink.rate == 0)
        return fail (PA_ERR_NOENTITY, "the server has no default sink");

    defaultSinkName = userSink.name;

    sinks = std::make_unique<Sinks>();
    sinks->rate = userSink.rate;

    // The capture sink plays on into the user's sink, at its rate, so nothing is resampled on
    // the way there. Its monitor carries what is played into it, whatever its own stream's
    // volume: muting that stream mutes the tapped process for the user only.
    const auto arguments = "sink_name=" + nextSinkName ("capture")
                         + " master=" + userSink.name
                         + " remix=no format=float32le rate=" + juce::String (userSink.rate)
                         + " channels=" + juce::String (numChannels)
                         + " channel_map=front-left,front-right"
                         + " sink_properties=device.description=" + sinkDescription;

    auto onIndex = [] (pa_context*, juce::uint32 index, void* result) { *static_cast<juce::uint32*> (result) = index; };

    if (! context.waitFor (pa_context_load_module (context.get(), "module-remap-sink", arguments.toRawUTF8(),
                                                   onIndex, &sinks->captureModule))
        || sinks->captureModule == PA_INVALID_INDEX)
    {
        const auto status = fail (pa_context_errno (context.get()), "cannot load the capture sink");
        resetWithLock();
        return status;
    }

    // PipeWire answers the load before it lists the new sink, on a loaded machine by a second
    // or more: the sink is looked for again until it shows, for a while.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) sinkAppearanceTimeoutMs;

    while (! findCaptureSink())
    {
        if (juce::Time::getMillisecondCounter() >= giveUpAt || ! context.pause (sinkLookUpPeriodMs))
        {
            const auto status = fail (PA_ERR_NOENTITY, "the capture sink did not appear");
            resetWithLock();
            return status;
        }
    }

    return noError;
}

bool PulseProcessTap::findCaptureSink()
{
    // The sink and its own stream are known by the module that made them.
    context.waitFor (pa_context_get_sink_info_list (context.get(), [] (pa_context*, const pa_sink_info* info, int, void* s)
    {
        auto& found = *static_cast<Sinks*> (s);

        if (info != nullptr && info->owner_module == found.captureModule)
        {
            found.captureSink = info->index;
            found.captureName = stringOf (info->name);
            found.monitorName = stringOf (info->monitor_source_name);
        }
    }, sinks.get()));

    context.waitFor (pa_context_get_sink_input_info_list (context.get(), [] (pa_context*, const pa_sink_input_info* info, int, void* s)
    {
        auto& found = *static_cast<Sinks*> (s);

        if (info != nullptr && info->owner_module == found.captureModule)
            found.captureOutput = info->index;
    }, sinks.get()));

    return sinks->captureSink != PA_INVALID_INDEX && sinks->captureOutput != PA_INVALID_INDEX && sinks->monitorName.isNotEmpty();
}

PulseProcessTap::Status PulseProcessTap::startRecording (juce::uint32 rate)
{
    const pa_sample_spec sampleFormat { PA_SAMPLE_FLOAT32LE, rate, (uint8_t) numChannels };
    pa_channel_map map;
    pa_channel_map_init_stereo (&map);

    auto* newStream = pa_stream_new (context.get(), deviceName, &sampleFormat, &map);

    if (newStream == nullptr)
        return fail (pa_context_errno (context.get()), "cannot create the record stream");

    pa_stream_set_state_callback (newStream, [] (pa_stream*, void* c) { static_cast<PulseContext*> (c)->signal(); }, &context);

    constexpr auto frameBytes = (juce::uint32) (numChannels * sizeof (float));
    const auto unset = (juce::uint32) -1;
    const pa_buffer_attr attributes { unset, unset, unset, unset, framesPerBuffer * frameBytes };
    const auto flags = (pa_stream_flags_t) (PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);

    const auto connected = pa_stream_connect_record (newStream, sinks->monitorName.toRawUTF8(), &attributes, flags) >= 0
                        && context.waitUntil ([newStream] { return pa_stream_get_state (newStream) != PA_STREAM_CREATING; })
                        && pa_stream_get_state (newStream) == PA_STREAM_READY;

    if (! connected)
    {
        const auto status = fail (context.isConnected() ? pa_context_errno (context.get()) : PA_ERR_CONNECTIONTERMINATED,
                                  "the recording of " + sinks->monitorName + " failed");
        pa_stream_set_state_callback (newStream, nullptr, nullptr);
        pa_stream_disconnect (newStream);
        pa_stream_unref (newStream);
        return status;
    }

    // The new recording is running before the old one stops, so the sink never waits for a
    // client that wants low latency.
    stopRecording();
    stream = newStream;
    recordingRate = rate;
    pa_stream_set_read_callback (stream, readCallback, this);
    return noError;
}

void PulseProcessTap::stopRecording()
{
    if (stream == nullptr)
        return;

    // The lock is held, and the read callback runs only under it: once it is unset here,
    // nothing is delivered from this stream again.
    pa_stream_set_read_callback (stream, nullptr, nullptr);
    pa_stream_set_state_callback (stream, nullptr, nullptr);

    if (PA_STREAM_IS_GOOD (pa_stream_get_state (stream)))
        pa_stream_disconnect (stream);

    pa_stream_unref (stream);
    stream = nullptr;
    recordingRate = 0;
}

//==============================================================================
PulseProcessTap::Status PulseProcessTap::createProcessTap (const TapDescription& description, ObjectID& tapID)
{
    if (description.process == unknownObject)
        return fail (PA_ERR_NOENTITY, "no process to tap");

    if (tap != nullptr)
        return fail (alreadyExists, "a tap exists already");

    if (const auto status = prepare(); status != noError)
        return status;

    PulseContext::ScopedLock lock (context);

    tap = std::make_unique<Tap>();
    tap->id = ++lastObjectID;
    tap->description = description;
    routeCaptureOutput();

    // Streams the process opens from now on are followed through the events; the ones it has
    // open already are moved here, before the tap counts as created.
    std::vector<std::pair<juce::uint32, juce::uint32>> moves;

    struct Search
    {
        PulseProcessTap& owner;
        std::vector<std::pair<juce::uint32, juce::uint32>>& moves;
    } search { *this, moves };

    context.waitFor (pa_context_get_sink_input_info_list (context.get(), [] (pa_context*, const pa_sink_input_info* info, int, void* s)
    {
        auto& found = *static_cast<Search*> (s);
        auto& self = found.owner;

        if (info != nullptr && info->owner_module != self.sinks->captureModule && info->sink != self.sinks->captureSink
            && stringOf (pa_proplist_gets (info->proplist, processIdProperty)) == juce::String (self.tap->description.process))
        {
            self.tap->originalSinks.emplace (info->index, info->sink);
            found.moves.emplace_back (info->index, self.sinks->captureSink);
        }
    }, &search));

    for (const auto& [input, sink] : moves)
        context.waitFor (pa_context_move_sink_input_by_index (context.get(), input, sink, nullptr, nullptr));

    tapID = tap->id;
    return noError;
}

juce::String PulseProcessTap::getTapUID (ObjectID tapID) const
{
    return tap != nullptr && tap->id == tapID && sinks != nullptr ? sinks->captureName : juce::String();
}

PulseProcessTap::Status PulseProcessTap::setTapMuted (ObjectID tapID, bool muted)
{
    if (tap == nullptr || tap->id != tapID)
        return fail (PA_ERR_NOENTITY, "no such tap");

    PulseContext::ScopedLock lock (context);

    tap->description.mutedWhenTapped = muted;
    routeCaptureOutput();
    return noError;
}

PulseProcessTap::Status PulseProcessTap::destroyProcessTap (ObjectID tapID)
{
    if (tap == nullptr || tap->id != tapID)
        return fail (PA_ERR_NOENTITY, "no such tap");

    PulseContext::ScopedLock lock (context);

    // Gone before the moves, so that the events they cause find no tap to follow.
    const auto moved = std::move (tap->originalSinks);
    tap.reset();

    if (context.isConnected())
        for (const auto& [input, sink] : moved)
            moveStream (input, sink);

    return noError;
}

void PulseProcessTap::routeCaptureOutput()
{
    if (sinks == nullptr || ! context.isConnected())
        return;

    // Only the capture sink's own stream is muted: its monitor still carries the process, and
    // nothing in the server is relinked, so the recording runs on undisturbed.
    const auto muted = tap != nullptr && tap->description.mutedWhenTapped;
    context.waitFor (pa_context_set_sink_input_mute (context.get(), sinks->captureOutput, muted ? 1 : 0, nullptr, nullptr));
}

void PulseProcessTap::moveStream (juce::uint32 input, juce::uint32 sink)
{
    // The sink a stream came from may have gone meanwhile; the default sink takes it then.
    // A stream that has ended fails both moves, which is fine.
    const auto backHome = sink != PA_INVALID_INDEX && context.succeeds ([&] (auto onDone, auto* result)
    {
        return pa_context_move_sink_input_by_index (context.get(), input, sink, onDone, result);
    });

    if (! backHome && defaultSinkName.isNotEmpty())
        context.waitFor (pa_context_move_sink_input_by_name (context.get(), input, defaultSinkName.toRawUTF8(), nullptr, nullptr));
}

//==============================================================================
PulseProcessTap::Status PulseProcessTap::createAggregateDevice (const AggregateDescription& description, ObjectID& deviceID)
{
    if (device != nullptr)
        return fail (alreadyExists, "a device exists already");

    if (const auto status = prepare(); status != noError)
        return status;

    PulseContext::ScopedLock lock (context);

    // A rate of its own is asked for only when it is a sensible one; otherwise the recording
    // runs at the sinks' rate.
    const auto rate = isValidRate (description.sampleRate) ? (juce::uint32) description.sampleRate : sinks->rate;

    if (rate != recordingRate)
        if (const auto status = startRecording (rate); status != noError)
            return status;

    device = std::make_unique<Device>();
    device->id = ++lastObjectID;
    device->description = description;

    deviceID = device->id;
    return noError;
}

PulseProcessTap::Status PulseProcessTap::createIOProcID (ObjectID deviceID, IOProc ioProc, void* clientData, ObjectID& ioProcID)
{
    if (device == nullptr || device->id != deviceID || ioProc == nullptr)
        return fail (PA_ERR_NOENTITY, "no such device");

    PulseContext::ScopedLock lock (context);

    device->ioProc = ioProc;
    device->clientData = clientData;
    device->ioProcID = ++lastObjectID;

    ioProcID = device->ioProcID;
    return noError;
}

PulseProcessTap::Status PulseProcessTap::startDevice (ObjectID deviceID, ObjectID ioProcID)
{
    if (device == nullptr || device->id != deviceID || device->ioProcID != ioProcID)
        return fail (PA_ERR_NOENTITY, "no such device");

    PulseContext::ScopedLock lock (context);

    if (device->started)
        return fail (PA_ERR_BADSTATE, "the device has been started before");

    if (sinks == nullptr || device->description.tapUID != sinks->captureName)
        return fail (PA_ERR_NOENTITY, "no tap named " + device->description.tapUID);

    if (failed || stream == nullptr || pa_stream_get_state (stream) != PA_STREAM_READY)
        return fail (context.isConnected() ? PA_ERR_BADSTATE : PA_ERR_CONNECTIONTERMINATED,
                     "the recording of " + sinks->monitorName + " is not running");

    device->started = true;
    return noError;
}

PulseProcessTap::Status PulseProcessTap::destroyAggregateDevice (ObjectID deviceID)
{
    if (device == nullptr || device->id != deviceID)
        return fail (PA_ERR_NOENTITY, "no such device");

    // Under the lock, which the read callback also holds: no callback runs once this returns.
    PulseContext::ScopedLock lock (context);
    device.reset();
    return noError;
}

void PulseProcessTap::readCallback (pa_stream* s, size_t readableBytes, void* userData)
{
    auto& self = *static_cast<PulseProcessTap*> (userData);
    const auto* d = self.device != nullptr && self.device->started ? self.device.get() : nullptr;
    constexpr auto frameBytes = numChannels * (int) sizeof (float);

    // Exactly what the callback announces is taken: a further look that finds the queue empty
    // would cost a system call on every fragment.
    for (auto remaining = readableBytes; remaining > 0;)
    {
        const void* data = nullptr;
        size_t numBytes = 0;

        if (pa_stream_peek (s, &data, &numBytes) < 0 || numBytes == 0)
            return;

        remaining -= juce::jmin (remaining, numBytes);

        auto numFrames = (int) (numBytes / frameBytes);
        self.framesRecorded += numFrames;

        if (d == nullptr)
        {
            // Recorded all the time, delivered only while a device runs.
        }
        else if (data != nullptr)
        {
            d->ioProc (static_cast<const float*> (data), numFrames, numChannels, d->clientData);
        }
        else
        {
            // A gap in the recording still takes the device's time: it becomes silence.
            while (numFrames > 0)
            {
                const auto chunk = juce::jmin (numFrames, framesPerBuffer);
                d->ioProc (self.silence.data(), chunk, numChannels, d->clientData);
                numFrames -= chunk;
            }
        }

        pa_stream_drop (s);
    }
}

//==============================================================================
void PulseProcessTap::subscriptionCallback (pa_context* c, pa_subscription_event_type_t type, juce::uint32 index, void* userData)
{
    auto& self = *static_cast<PulseProcessTap*> (userData);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;

    if (self.sinks == nullptr)
        return;

    // Runs on the connection's thread, which cannot wait: look-ups and moves are sent and left
    // to finish.
    if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT && kind != PA_SUBSCRIPTION_EVENT_REMOVE)
    {
        release (pa_context_get_sink_input_info (c, index, [] (pa_context*, const pa_sink_input_info* info, int, void* owner)
        {
            if (info != nullptr)
                static_cast<PulseProcessTap*> (owner)->route (*info);
        }, userData));
    }
    else if (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_REMOVE && index == self.sinks->captureSink)
    {
        self.markFailed();
    }
    else if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
    {
        release (pa_context_get_server_info (c, [] (pa_context* ctx, const pa_server_info* info, void* owner)
        {
            auto& processTap = *static_cast<PulseProcessTap*> (owner);
            const auto name = info != nullptr ? stringOf (info->default_sink_name) : juce::String();

            if (name.isEmpty() || name == processTap.defaultSinkName || processTap.sinks == nullptr
                || isPrivateSinkOf (name, (int) getpid()))
                return;

            // The capture sink plays where the user listens, also after a change of the default.
            processTap.defaultSinkName = name;
            release (pa_context_move_sink_input_by_name (ctx, processTap.sinks->captureOutput, name.toRawUTF8(), nullptr, nullptr));
        }, userData));
    }
}

void PulseProcessTap::route (const pa_sink_input_info& info)
{
    if (sinks == nullptr || info.owner_module == sinks->captureModule)
        return;

    auto* c = context.get();
    const auto isTapped = tap != nullptr
                       && stringOf (pa_proplist_gets (info.proplist, processIdProperty)) == juce::String (tap->description.process);

    if (isTapped)
    {
        if (info.sink != sinks->captureSink)
        {
            tap->originalSinks.emplace (info.index, info.sink);
            release (pa_context_move_sink_input_by_index (c, info.index, sinks->captureSink, nullptr, nullptr));
        }
    }
    else if (info.sink == sinks->captureSink && defaultSinkName.isNotEmpty())
    {
        // Another process's stream (restored there by a session manager, or sent there on
        // purpose) must neither reach the capture nor go silent for the user.
        release (pa_context_move_sink_input_by_name (c, info.index, defaultSinkName.toRawUTF8(), nullptr, nullptr));
    }
}

void PulseProcessTap::markFailed() noexcept
{
    failed = true;
    context.signal();
}

PulseProcessTap::Status PulseProcessTap::fail (Status status, const juce::String& what)
{
    lastError = what + " (" + pa_strerror (status) + ")";
    return status == noError ? PA_ERR_UNKNOWN : status;
}

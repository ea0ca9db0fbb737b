#include "PulseProcessTap.h"

#include <unistd.h>

#include <utility>

namespace
{
    constexpr const char* sinkNamePrefix = "TrellmoorTap-";
    constexpr const char* sinkDescription = "TrellmoorTap";
    constexpr const char* deviceName = "TrellmoorAggregateDevice";
    constexpr const char* processIdProperty = "application.process.id";

    bool processExists (int pid)
    {
        return pid > 0 && juce::File ("/proc/" + juce::String (pid)).isDirectory();
    }

    bool isValidRate (double rate)
    {
        return rate >= 8000.0 && rate <= 384000.0;
    }

    pa_channel_map stereoMap()
    {
        pa_channel_map map;
        pa_channel_map_init_stereo (&map);
        return map;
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
}

PulseProcessTap::PulseProcessTap (const juce::String& serverAddress)
    : context ("QuorvantelDaemon", serverAddress)
{
}

PulseProcessTap::~PulseProcessTap()
{
    if (tap != nullptr)
        destroyProcessTap (tap->id);

    if (device != nullptr)
        destroyAggregateDevice (device->id);

    // Subscription events and lookups still under way point at this object.
    PulseContext::ScopedLock lock (context);
    context.disconnect();
}

PulseProcessTap::ObjectID PulseProcessTap::translatePIDToProcessObject (int pid)
{
    return processExists (pid) ? (ObjectID) pid : unknownObject;
}

juce::String PulseProcessTap::privateSinkName (int pid)
{
    return sinkNamePrefix + juce::String (pid);
}

//==============================================================================
PulseProcessTap::Status PulseProcessTap::createProcessTap (const TapDescription& description, ObjectID& tapID)
{
    if (description.process == unknownObject)
        return fail (PA_ERR_NOENTITY, "no process to tap");

    if (tap != nullptr)
        return fail (alreadyExists, "a tap exists already");

    PulseContext::ScopedLock lock (context);

    if (const auto status = connect(); status != noError)
        return status;

    const auto defaultSink = getDefaultSink();

    if (defaultSink.name.isEmpty())
        return fail (PA_ERR_NOENTITY, "the server has no default sink");

    auto newTap = std::make_unique<Tap>();
    newTap->description = description;
    newTap->sinkName = privateSinkName ((int) getpid());

    // A muted process plays into a sink that goes nowhere; an audible one into a sink that
    // passes everything on to where the user listens. Either way its monitor carries only
    // the tapped process, at the rate of the sink the user listens to.
    const auto moduleName = description.mutedWhenTapped ? "module-null-sink" : "module-remap-sink";
    auto arguments = "sink_name=" + newTap->sinkName
                   + " channels=" + juce::String (numChannels)
                   + " channel_map=front-left,front-right"
                   + " sink_properties=device.description=" + sinkDescription;

    if (description.mutedWhenTapped)
        arguments << " rate=" << (int) defaultSink.rate;
    else
        arguments << " master=" << defaultSink.name;

    auto onIndex = [] (pa_context*, juce::uint32 index, void* result) { *static_cast<juce::uint32*> (result) = index; };

    if (! context.waitFor (pa_context_load_module (context.get(), moduleName, arguments.toRawUTF8(),
                                                   onIndex, &newTap->moduleIndex))
        || newTap->moduleIndex == PA_INVALID_INDEX)
        return fail (pa_context_errno (context.get()), "cannot load the private sink");

    newTap->sinkIndex = getSink (newTap->sinkName).index;
    newTap->id = ++lastObjectID;
    tap = std::move (newTap);

    // Streams the process opens from now on are followed through the subscription; the ones
    // it has open already are moved here, before the tap counts as created.
    auto onInput = [] (pa_context*, const pa_sink_input_info* info, int, void* self)
    {
        auto& processTap = *static_cast<PulseProcessTap*> (self);

        if (info != nullptr && processTap.adopt (*info))
            processTap.tap->pendingMoves.push_back (info->index);
    };

    context.waitFor (pa_context_get_sink_input_info_list (context.get(), onInput, this));

    for (auto input : std::exchange (tap->pendingMoves, {}))
        context.waitFor (pa_context_move_sink_input_by_name (context.get(), input, tap->sinkName.toRawUTF8(), nullptr, nullptr));

    tapID = tap->id;
    return noError;
}

juce::String PulseProcessTap::getTapUID (ObjectID tapID) const
{
    return tap != nullptr && tap->id == tapID ? tap->sinkName : juce::String();
}

PulseProcessTap::Status PulseProcessTap::destroyProcessTap (ObjectID tapID)
{
    if (tap == nullptr || tap->id != tapID)
        return fail (PA_ERR_NOENTITY, "no such tap");

    PulseContext::ScopedLock lock (context);

    // The moves back wait for the server, and meanwhile the subscription still hears of new
    // streams: one adopted then would be left on a sink that is about to be unloaded.
    tap->closing = true;
    moveStreamsBack();

    // The tap's sink is the device's only source: the device stops before the sink goes.
    if (device != nullptr && device->description.tapUID == tap->sinkName)
        stopDevice (*device);

    if (context.isConnected())
        context.waitFor (pa_context_unload_module (context.get(), tap->moduleIndex, nullptr, nullptr));

    tap.reset();
    return noError;
}

bool PulseProcessTap::adopt (const pa_sink_input_info& info)
{
    if (tap == nullptr
         || tap->closing
         || info.sink == tap->sinkIndex
         || tap->originalSinks.count (info.index) != 0
         || juce::String (pa_proplist_gets (info.proplist, processIdProperty)) != juce::String (tap->description.process))
        return false;

    tap->originalSinks[info.index] = info.sink;
    return true;
}

void PulseProcessTap::moveStreamsBack()
{
    const auto originalSinks = std::move (tap->originalSinks);
    tap->originalSinks.clear();

    if (! context.isConnected())
        return;

    const auto defaultSink = getDefaultSink().name;

    for (const auto& [input, sink] : originalSinks)
    {
        // The sink a stream came from may have gone meanwhile; the default sink takes it then.
        // A stream that has ended fails both moves, which is fine.
        const auto backHome = context.succeeds ([&, input = input, sink = sink] (auto onDone, auto* result)
        {
            return pa_context_move_sink_input_by_index (context.get(), input, sink, onDone, result);
        });

        if (! backHome && defaultSink.isNotEmpty())
            context.waitFor (pa_context_move_sink_input_by_name (context.get(), input, defaultSink.toRawUTF8(), nullptr, nullptr));
    }
}

//==============================================================================
PulseProcessTap::Status PulseProcessTap::createAggregateDevice (const AggregateDescription& description, ObjectID& deviceID)
{
    if (device != nullptr)
        return fail (alreadyExists, "a device exists already");

    PulseContext::ScopedLock lock (context);

    if (const auto status = connect(); status != noError)
        return status;

    // A rate of its own is asked for only when it is a sensible one; otherwise the stream takes
    // the sink's rate when it connects (see startDevice).
    const pa_sample_spec sampleFormat { PA_SAMPLE_FLOAT32LE,
                                (juce::uint32) (isValidRate (description.sampleRate) ? description.sampleRate : 48000.0),
                                (uint8_t) numChannels };
    const auto map = stereoMap();

    auto* stream = pa_stream_new (context.get(), deviceName, &sampleFormat, &map);

    if (stream == nullptr)
        return fail (pa_context_errno (context.get()), "cannot create the record stream");

    device = std::make_unique<Device>();
    device->id = ++lastObjectID;
    device->description = description;
    device->stream = stream;
    device->silence.resize ((size_t) (framesPerBuffer * numChannels), 0.0f);

    pa_stream_set_state_callback (stream, [] (pa_stream*, void* self) { static_cast<PulseContext*> (self)->signal(); }, &context);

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
    pa_stream_set_read_callback (device->stream, readCallback, device.get());

    ioProcID = device->ioProcID;
    return noError;
}

PulseProcessTap::Status PulseProcessTap::startDevice (ObjectID deviceID, ObjectID ioProcID)
{
    if (device == nullptr || device->id != deviceID || device->ioProcID != ioProcID)
        return fail (PA_ERR_NOENTITY, "no such device");

    PulseContext::ScopedLock lock (context);

    if (pa_stream_get_state (device->stream) != PA_STREAM_UNCONNECTED)
        return fail (PA_ERR_BADSTATE, "the device has been started before");

    constexpr auto frameBytes = (juce::uint32) (numChannels * sizeof (float));
    const auto unset = (juce::uint32) -1;
    const pa_buffer_attr attributes { unset, unset, unset, unset, framesPerBuffer * frameBytes };

    auto flags = (pa_stream_flags_t) (PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);

    if (! isValidRate (device->description.sampleRate))
        flags = (pa_stream_flags_t) (flags | PA_STREAM_FIX_RATE);

    const auto monitor = device->description.tapUID + ".monitor";

    if (pa_stream_connect_record (device->stream, monitor.toRawUTF8(), &attributes, flags) < 0)
        return fail (pa_context_errno (context.get()), "cannot record " + monitor);

    auto* stream = device->stream;
    context.waitUntil ([stream] { return pa_stream_get_state (stream) != PA_STREAM_CREATING; });

    if (pa_stream_get_state (stream) != PA_STREAM_READY)
        return fail (context.isConnected() ? pa_context_errno (context.get()) : PA_ERR_CONNECTIONTERMINATED,
                     "the recording of " + monitor + " failed");

    return noError;
}

PulseProcessTap::Status PulseProcessTap::destroyAggregateDevice (ObjectID deviceID)
{
    if (device == nullptr || device->id != deviceID)
        return fail (PA_ERR_NOENTITY, "no such device");

    PulseContext::ScopedLock lock (context);

    stopDevice (*device);
    pa_stream_set_state_callback (device->stream, nullptr, nullptr);
    pa_stream_unref (device->stream);
    device.reset();
    return noError;
}

void PulseProcessTap::stopDevice (Device& d)
{
    // The lock is held, and the read callback runs only under it: once it is unset here, the
    // I/O procedure is never called again.
    pa_stream_set_read_callback (d.stream, nullptr, nullptr);

    if (PA_STREAM_IS_GOOD (pa_stream_get_state (d.stream)))
        pa_stream_disconnect (d.stream);
}

void PulseProcessTap::readCallback (pa_stream* stream, size_t, void* userData)
{
    auto& d = *static_cast<Device*> (userData);
    constexpr auto frameBytes = numChannels * (int) sizeof (float);

    for (;;)
    {
        const void* data = nullptr;
        size_t numBytes = 0;

        if (pa_stream_peek (stream, &data, &numBytes) < 0 || numBytes == 0)
            return;

        auto numFrames = (int) (numBytes / frameBytes);

        if (data != nullptr)
        {
            d.ioProc (static_cast<const float*> (data), numFrames, numChannels, d.clientData);
        }
        else
        {
            // A gap in the recording still takes the device's time: it becomes silence.
            while (numFrames > 0)
            {
                const auto chunk = juce::jmin (numFrames, framesPerBuffer);
                d.ioProc (d.silence.data(), chunk, numChannels, d.clientData);
                numFrames -= chunk;
            }
        }

        pa_stream_drop (stream);
    }
}

//==============================================================================
PulseProcessTap::Status PulseProcessTap::connect()
{
    if (context.isConnected())
        return noError;

    if (! context.connect())
        return fail (PA_ERR_CONNECTIONREFUSED, "cannot reach the sound server: " + context.getLastError());

    unloadAbandonedSinks();

    pa_context_set_subscribe_callback (context.get(), subscriptionCallback, this);
    context.waitFor (pa_context_subscribe (context.get(), PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
    return noError;
}

void PulseProcessTap::unloadAbandonedSinks()
{
    // Modules stay loaded when the client that loaded them dies: a private sink whose owner is
    // gone (or is this process, which holds none yet) would otherwise stay for good.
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

    for (auto index : abandoned)
        context.waitFor (pa_context_unload_module (context.get(), index, nullptr, nullptr));
}

void PulseProcessTap::subscriptionCallback (pa_context* c, pa_subscription_event_type_t type, juce::uint32 index, void* self)
{
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT
         || (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW
         || static_cast<PulseProcessTap*> (self)->tap == nullptr)
        return;

    // Runs on the connection's thread, which cannot wait: the move is sent and left to finish.
    auto onInput = [] (pa_context* ctx, const pa_sink_input_info* info, int, void* owner)
    {
        auto& processTap = *static_cast<PulseProcessTap*> (owner);

        if (info != nullptr && processTap.adopt (*info))
            if (auto* move = pa_context_move_sink_input_by_name (ctx, info->index, processTap.tap->sinkName.toRawUTF8(), nullptr, nullptr))
                pa_operation_unref (move);
    };

    if (auto* operation = pa_context_get_sink_input_info (c, index, onInput, self))
        pa_operation_unref (operation);
}

PulseProcessTap::SinkSummary PulseProcessTap::getSink (const juce::String& name)
{
    auto onSink = [] (pa_context*, const pa_sink_info* info, int, void* result)
    {
        if (info != nullptr)
            *static_cast<SinkSummary*> (result) = { juce::String (juce::CharPointer_UTF8 (info->name)), info->index, info->sample_spec.rate };
    };

    SinkSummary sink;
    context.waitFor (pa_context_get_sink_info_by_name (context.get(), name.toRawUTF8(), onSink, &sink));
    return sink;
}

PulseProcessTap::SinkSummary PulseProcessTap::getDefaultSink()
{
    auto onServer = [] (pa_context*, const pa_server_info* info, void* result)
    {
        if (info != nullptr && info->default_sink_name != nullptr)
            *static_cast<juce::String*> (result) = juce::String (juce::CharPointer_UTF8 (info->default_sink_name));
    };

    juce::String name;
    context.waitFor (pa_context_get_server_info (context.get(), onServer, &name));
    return name.isNotEmpty() ? getSink (name) : SinkSummary();
}

PulseProcessTap::Status PulseProcessTap::fail (Status status, const juce::String& what)
{
    lastError = what + " (" + pa_strerror (status) + ")";
    return status == noError ? PA_ERR_UNKNOWN : status;
}

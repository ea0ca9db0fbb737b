/*
 * Fills the addresses from build-time macros, each an empty string when the build defines none,
 * and builds the form addresses by appending a fixed path to the forms host.
 */
#include "MakerAddresses.h"

#ifndef QV_MAKER_WEBSITE_ADDRESS
 #define QV_MAKER_WEBSITE_ADDRESS ""
#endif
#ifndef QV_MAKER_CHAT_SERVER_ADDRESS
 #define QV_MAKER_CHAT_SERVER_ADDRESS ""
#endif
#ifndef QV_MAKER_PHOTO_PROFILE_ADDRESS
 #define QV_MAKER_PHOTO_PROFILE_ADDRESS ""
#endif
#ifndef QV_MAKER_MESSAGE_PROFILE_ADDRESS
 #define QV_MAKER_MESSAGE_PROFILE_ADDRESS ""
#endif
#ifndef QV_MAKER_VIDEO_CHANNEL_ADDRESS
 #define QV_MAKER_VIDEO_CHANNEL_ADDRESS ""
#endif
#ifndef QV_MAKER_FORMS_BASE_ADDRESS
 #define QV_MAKER_FORMS_BASE_ADDRESS ""
#endif

namespace
{
    juce::URL formOn (juce::String base, const char* path)
    {
        base = base.trim();

        // Whitespace and every trailing slash are dropped so the path's leading slash is the only
        // separator; a base of "host//" gives "host/internalcontact".
        while (base.endsWithChar ('/'))
            base = base.dropLastCharacters (1);

        // A base that is empty or only slashes and spaces yields the empty URL, the no-form case.
        if (base.isEmpty())
            return {};

        return juce::URL (base + path);
    }
}

juce::URL MakerAddresses::getContactForm() const { return formOn (formsBase, "/internalcontact"); }
juce::URL MakerAddresses::getBugReportForm() const { return formOn (formsBase, "/internalbugreport"); }

MakerAddresses MakerAddresses::fromBuild()
{
    MakerAddresses addresses;
    addresses.website = QV_MAKER_WEBSITE_ADDRESS;
    addresses.chatServer = QV_MAKER_CHAT_SERVER_ADDRESS;
    addresses.photoProfile = QV_MAKER_PHOTO_PROFILE_ADDRESS;
    addresses.messageProfile = QV_MAKER_MESSAGE_PROFILE_ADDRESS;
    addresses.videoChannel = QV_MAKER_VIDEO_CHANNEL_ADDRESS;
    addresses.formsBase = QV_MAKER_FORMS_BASE_ADDRESS;
    return addresses;
}

// Built-in family: short messages between programs over a named channel, kept in the user's
// private mailbox folder (platform/mailbox.h).
#include "library/channel.h"

#include "library/families.h"
#include "platform/mailbox.h"

#include <memory>
#include <string>

namespace tavomi {

namespace {

// The most a message may hold, in bytes of the code page.
constexpr size_t kMaxMessageBytes = 255;
// Names up to this size leave room in a channel file for the longest message.
constexpr size_t kMaxChannelNameBytes = 128;

struct ChannelState {
    std::unique_ptr<Mailbox> mailbox; // set while the channel is open
    Text procedure;
    std::string name;
    Text lastMessage;
    std::string lastMarker; // of the last message received

    ChannelState() = default;
    ChannelState(const ChannelState&) = delete;
    ChannelState& operator=(const ChannelState&) = delete;
    // The run is over. A message this program only sent stays for the next program on the
    // channel; one it has received is done with.
    ~ChannelState() {
        if (mailbox && !lastMarker.empty()) mailbox->removeIfMarker(name, lastMarker);
    }
};

void cmdStart(Interp& in, Statement& st) {
    if (trimBlanks(st.object) != u"通信" && in.evaluate(st.object) != u"通信") return;
    Text procedure = trimBlanks(st.target);
    std::string name = toUtf8(in.evaluate(particleArg(st, u"で")));
    auto mailbox = std::make_unique<Mailbox>(Mailbox::defaultFolder());
    if (name.size() > kMaxChannelNameBytes || !mailbox->open()) {
        in.raiseErrorText(u"プログラム間通信を開始できません。", 90, kIconWarning);
        return;
    }
    ChannelState& s = in.familyState<ChannelState>();
    // Another channel opened in the same run: the old one is left as a closing run would.
    if (s.mailbox && !s.lastMarker.empty() && s.name != name)
        s.mailbox->removeIfMarker(s.name, s.lastMarker);
    if (s.name != name) s.lastMarker.clear();
    s.mailbox = std::move(mailbox);
    s.procedure = procedure;
    s.name = name;
}

void cmdSend(Interp& in, Statement& st) {
    Text text = in.evaluate(st.object);
    ChannelState* s = in.existingFamilyState<ChannelState>();
    if (!s || !s->mailbox) {
        in.raiseErrorText(u"Pelinkoプログラム間通信が有効ではありません。", 90, kIconWarning);
        return;
    }
    if (encodeCodePage(text, in.codePage).size() > kMaxMessageBytes) {
        in.raiseErrorText(
            u"メッセージが長すぎます。プログラム間通信で送れるのは255バイトまでです。", 90,
            kIconWarning);
        return;
    }
    if (!s->mailbox->write({newChannelMarker(), s->name, toUtf8(text)}))
        in.raiseErrorText(u"プログラム間通信を開始できません。", 90, kIconWarning);
}

Text fnMessage(Interp& in, const Text&) {
    ChannelState* s = in.existingFamilyState<ChannelState>();
    return s ? s->lastMessage : Text();
}

constexpr CommandBinding kCommands[] = {
    {u"開始", cmdStart, u"で", 0},
    {u"送信", cmdSend, nullptr, 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"プログラム間受信メッセージ", fnMessage, nullptr, 0},
};

} // namespace

void pollChannel(Interp& in) {
    ChannelState* s = in.existingFamilyState<ChannelState>();
    if (!s || !s->mailbox) return;
    ChannelMessage m;
    if (!s->mailbox->read(s->name, m) || m.marker == s->lastMarker) return;
    s->lastMarker = m.marker;
    s->lastMessage = fromUtf8(m.text);
    Text procedure = s->procedure; // the procedure may open another channel
    if (!procedure.empty()) in.callProcedure(procedure, Text(), false, nullptr);
}

void bindChannelFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
}

} // namespace tavomi

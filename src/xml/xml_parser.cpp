// XmlParse, XmlLoadFile and XmlCreateDocument: the lenient parser that builds CXmlNode
// trees. It works on views of the caller's text and never writes into it.
#include "xml/xml_parser.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "xml/xml_node.h"
#include "xml/xml_node_arena.h"
#include "xml/xml_scan.h"

namespace gw::xml {

using xml_scan::FindAttributeNameEnd;
using xml_scan::FindByte;
using xml_scan::FindNameEnd;
using xml_scan::IsSpace;
using xml_scan::kTextPadding;
using xml_scan::SameName;
using xml_scan::SkipSpace;
using xml_scan::SkipToSpace;

namespace {

char g_noPosition[1] = "";
char g_loadErrorText[128] = "";
// The files loaded (the settings file, message catalogs) are small; the bound keeps a stray
// huge file out of memory.
constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;

// The first `what` (the short closing mark of a comment, instruction or section) in
// [from, end), or null: its first byte by FindByte, the rest compared in place (a
// comparison of known length, which the compiler does without a call).
template <std::size_t kSize>
const char* FindText(const char* from, const char* end, const char (&what)[kSize]) {
  constexpr std::size_t kRest = kSize - 2;  // after the first byte, without the NUL
  for (const char* at = FindByte(from, end, what[0]); at != nullptr;
       at = FindByte(at + 1, end, what[0])) {
    if (static_cast<std::size_t>(end - at) <= kRest) return nullptr;
    if (std::memcmp(at + 1, what + 1, kRest) == 0) return at;
  }
  return nullptr;
}

bool StartsWith(const char* p, const char* end, std::string_view prefix) {
  return static_cast<std::size_t>(end - p) >= prefix.size() &&
         std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// The first "<name" (or "</name" for a close pattern) starting in [from, limit) that
// counts, that is, is followed by a space, "/" or ">" before `end`.
const char* FindTagPattern(const char* from, const char* limit, const char* end,
                           std::string_view name, bool close) {
  const std::size_t nameOffset = close ? 2 : 1;
  for (const char* lt = FindByte(from, limit, '<'); lt != nullptr; lt = FindByte(lt + 1, limit, '<')) {
    const char* after = lt + nameOffset + name.size();
    if (after >= end || (close && lt[1] != '/')) continue;
    if (!platform::EqualsNoCase(std::string_view(lt + nameOffset, name.size()), name)) continue;
    if (*after == ' ' || *after == '/' || *after == '>') return lt;
  }
  return nullptr;
}

// The close pattern that ends the element `name` whose content starts at `from`. Nested
// elements of the same name need their own end tags first; `open` counts them, which
// keeps the search free of recursion however deep they go. Every search moves forward
// only: the first close pattern and the first ">" found stay valid for the nested
// elements that start before them, so the whole search is linear.
const char* FindEndTag(std::string_view name, const char* from, const char* end) {
  int open = 1;
  const char* pos = from;
  const char* close = nullptr;
  const char* tagClose = nullptr;  // the ">" after the last nested start tag
  for (;;) {
    if (close == nullptr) {
      close = FindTagPattern(pos, end, end, name, true);
      if (close == nullptr) return nullptr;
    }
    const char* p = pos;
    for (;;) {
      const char* nested = p < close ? FindTagPattern(p, close, end, name, false) : nullptr;
      if (nested == nullptr) {
        if (--open == 0) return close;
        pos = close + 2 + name.size();
        close = nullptr;
        break;
      }
      if (tagClose == nullptr || tagClose < nested) {
        tagClose = FindByte(nested, end, '>');
        if (tagClose == nullptr) return nullptr;
      }
      if (tagClose[-1] == '/') {  // an empty nested element needs no end tag
        p = tagClose + 1;
        continue;
      }
      ++open;
      pos = nested + 1 + name.size();
      break;
    }
  }
}

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (!IsSpace(c)) return false;
  }
  return true;
}

// CR LF and lone CR become LF from `from` on, as encoding and decoding again would do.
void NormalizeLineEnds(std::string& text, std::size_t from) {
  if (text.find('\r', from) == std::string::npos) return;
  std::size_t out = from;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\r') {
      text[out++] = '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      text[out++] = text[i];
    }
  }
  text.resize(out);
}

// A work list of the parse: it lies in the builder while it is small (a settings file's
// lists stay so) and moves to the heap when it grows, so that a small document costs no
// allocation for it. For items that are copied as bytes.
template <typename T, std::size_t kInline>
class WorkList {
 public:
  static_assert(std::is_trivially_copyable_v<T>);
  WorkList() = default;
  WorkList(const WorkList&) = delete;
  WorkList& operator=(const WorkList&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return items_; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }
  T& operator[](std::size_t index) { return items_[index]; }
  T& back() { return items_[size_ - 1]; }
  // Throws std::bad_alloc (the list is then unchanged).
  void push_back(T item) {
    if (size_ == capacity_) Grow();
    items_[size_++] = item;
  }
  void pop_back() { --size_; }
  // Drops the items from `size` on.
  void resize(std::size_t size) { size_ = size; }

 private:
  void Grow() {
    std::unique_ptr<T[]> grown(new T[2 * capacity_]);
    std::memcpy(grown.get(), items_, size_ * sizeof(T));
    heap_ = std::move(grown);
    items_ = heap_.get();
    capacity_ *= 2;
  }

  alignas(T) std::byte inline_[kInline * sizeof(T)];
  std::unique_ptr<T[]> heap_;
  T* items_ = reinterpret_cast<T*>(inline_);
  std::size_t size_ = 0;
  std::size_t capacity_ = kInline;
};

inline std::uint64_t LengthBit(std::size_t length) { return std::uint64_t{1} << (length & 63); }

// Text joined from several runs. It keeps kTextPadding bytes to spare, so that a short run
// from the parse's padded copy of the text goes in with one fixed-size copy.
class JoinBuffer {
 public:
  std::string_view View() const { return {data_.get(), size_}; }
  void Clear() { size_ = 0; }
  // Any bytes.
  void Append(std::string_view bytes) {
    Reserve(bytes.size());
    std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  // A run of the parse's copy of the text, which may be read past its end.
  void AppendRun(std::string_view run) {
    Reserve(run.size());
    if (run.size() <= kTextPadding) {
      std::memcpy(data_.get() + size_, run.data(), kTextPadding);
    } else {
      std::memcpy(data_.get() + size_, run.data(), run.size());
    }
    size_ += run.size();
  }

 private:
  void Reserve(std::size_t more) {
    if (capacity_ - size_ >= more + kTextPadding) return;
    std::size_t capacity = capacity_ < 256 ? 256 : 2 * capacity_;
    while (capacity - size_ < more + kTextPadding) capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace

// Builds nodes from the text; a friend of CXmlNode, so that it can grow a parent's text
// in place. Failures record the message and position and return false / null.
// The nodes of one content range or attribute list are collected first and moved into
// their list at its end, so that each list is placed once at its final size. Names and
// texts of the nodes made here are views into the parse's copy of the text.
class XmlTreeBuilder {
 public:
  // In the optimistic mode an element's content is parsed up to the first end tag instead
  // of searching the matching end tag first, which spares a scan of the content per level.
  // It gives up (fails) wherever the textual search could find another end tag: a "<" that
  // is no item start and could form a start or end pattern of an open element's name, a
  // nested element whose name matches an open one, a name with "/" or "<", or any error.
  // The caller then parses again in the exact mode, whose search follows the rules word by
  // word; where the optimistic mode succeeds, both give the same tree.
  XmlTreeBuilder(XmlNodeArena& arena, bool dropBlankText, bool optimistic, const char* textEnd)
      : arena_(arena), dropBlankText_(dropBlankText), optimistic_(optimistic), textEnd_(textEnd) {}
  // The nodes collected but not placed in a list: those of a parse that failed.
  ~XmlTreeBuilder() {
    for (CXmlNode* node : collected_) delete node;
  }
  XmlTreeBuilder(const XmlTreeBuilder&) = delete;
  XmlTreeBuilder& operator=(const XmlTreeBuilder&) = delete;

  // A node in the arena of this parse, viewing `name` and `value`; null when out of memory.
  std::unique_ptr<CXmlNode> NewNode(XmlNodeType type, std::string_view name, std::string_view value) {
    std::uint8_t blockShift = 0;
    void* memory = arena_.AllocateNode(sizeof(CXmlNode), &blockShift);
    if (memory == nullptr) return nullptr;
    std::unique_ptr<CXmlNode> node(::new (memory) CXmlNode(type, blockShift));
    node->name_.Refer(name);
    node->value_.Refer(value);
    return node;
  }

  // The text of a caller's node before a parse, so that a failed parse can put it back
  // (its children are attached only when the parse succeeds).
  struct Snapshot {
    XmlBytes value;
    XmlBytes encodedValue;
    std::uint8_t isCData = 0;
  };
  // The caller's node takes new content, and perhaps its snapshot back.
  static void Take(const CXmlNode& node, Snapshot& snapshot) {
    node.NeedWalk();
    snapshot.value.Assign(node.value_.View());
    snapshot.encodedValue.Assign(node.encodedValue_.View());
    snapshot.isCData = node.isCData_;
  }
  // Copies the snapshot back, keeping it for another attempt.
  static void Restore(CXmlNode& node, const Snapshot& snapshot) {
    node.value_.Assign(snapshot.value.View());
    node.encodedValue_.Assign(snapshot.encodedValue.View());
    node.isCData_ = snapshot.isCData;
  }
  // Moves the snapshot back; cannot fail.
  static void RestoreLast(CXmlNode& node, Snapshot& snapshot) noexcept {
    node.value_.Swap(snapshot.value);
    node.encodedValue_.Swap(snapshot.encodedValue);
    node.isCData_ = snapshot.isCData;
  }

  // Parses [begin, end) into `parent`. In the optimistic mode, with `endTag` given, the
  // content stops at the end tag of the innermost open element, which `endTag` receives.
  // `ownParent` tells that the parent was made by this parse, so that its text may view
  // the parse's memory; a caller's node gets copies. The mode is a parameter of the
  // content loop and the steps inlined into it, so that each mode's loop is compiled
  // without the other's tests.
  template <bool kOptimistic>
  bool ParseContent(CXmlNode* parent, bool ownParent, const char* begin, const char* end,
                    int depth, const char** endTag = nullptr);
  // The whole text into `target`.
  bool ParseAll(CXmlNode* target, bool ownParent, const char* begin, const char* end) {
    const std::size_t mark = collected_.size();
    const bool parsed = optimistic_ ? ParseContent<true>(target, ownParent, begin, end, 0)
                                    : ParseContent<false>(target, ownParent, begin, end, 0);
    if (!parsed) return false;
    MoveCollected(*target, mark, 0);
    return true;
  }

  const char* message = "";
  const char* position = nullptr;

 private:
  // The parent's text while one content range is parsed. A single run of plain text is
  // viewed where it lies; more runs are joined in a scratch buffer of the nesting level
  // and stored once. After a CDATA section the decoded form leads: it is built in
  // `cdataValue`, and text that follows is collected in `pending` and folded in at the
  // next section or at the end, so that alternating text and sections cost linear time.
  // A section only decodes text that is escaped, so sections with nothing but elements
  // between them keep their bytes.
  struct TextState {
    CXmlNode* parent = nullptr;
    bool ownParent = false;
    int depth = 0;
    bool joining = false;  // the escaped text is in the scratch buffer of `depth`
    bool knownNonBlank = false;
    struct CDataText {
      std::string cdataValue;
      std::size_t normalizedUpTo = 0;  // cdataValue before this holds no CR
      std::string pending;
    };
    std::unique_ptr<CDataText> afterCData;  // made at the first section
  };

  // The steps of one item are inlined into ParseContent, so that an element costs no call
  // of its own beyond the recursion into a content that has children: the calls' entries
  // and exits were a fifth of a large document's parse.
  template <bool kOptimistic>
  [[gnu::always_inline]] inline const char* ParseItem(TextState& state, const char* p,
                                                      const char* end, int depth);
  template <bool kOptimistic>
  [[gnu::always_inline]] inline const char* ParseStartTag(TextState& state, const char* s,
                                                          const char* end, int depth);
  bool ParseAttributes(CXmlNode* owner, const char* begin, const char* end);
  [[gnu::always_inline]] inline void AppendText(TextState& state, const char* begin,
                                                const char* end);
  void JoinText(TextState& state, std::string_view run);
  void StoreJoinedText(TextState& state);
  void AppendCData(TextState& state, std::string_view section);
  [[gnu::always_inline]] inline void DropBlankText(TextState& state);
  // Clears a whitespace-only text; false when the text holds anything else.
  bool ClearIfBlank(CXmlNode& node);
  void FinishText(TextState& state);
  JoinBuffer& Scratch(int depth) {
    if (scratch_.size() <= static_cast<std::size_t>(depth)) scratch_.resize(depth + 1);
    return scratch_[depth];
  }
  // Bytes that live as long as the nodes of this parse.
  std::string_view Keep(std::string_view bytes) {
    void* memory = arena_.AllocateBytes(bytes.size());
    if (memory == nullptr) throw std::bad_alloc();
    std::memcpy(memory, bytes.data(), bytes.size());
    return {static_cast<const char*>(memory), bytes.size()};
  }
  void Collect(CXmlNode* parent, std::unique_ptr<CXmlNode> node) {
    node->parent_ = parent;
    collected_.push_back(node.get());
    node.release();
  }
  // Moves the nodes collected since `mark` to `owner`: the first `attributes` of them are
  // its attributes, the others its children.
  void MoveCollected(CXmlNode& owner, std::size_t mark, std::size_t attributes) {
    if (collected_.size() != mark) MoveCollectedNodes(owner, mark, attributes);  // most have none
  }
  void MoveCollectedNodes(CXmlNode& owner, std::size_t mark, std::size_t attributes) {
    const std::size_t count = collected_.size() - mark;
    if (owner.items_.All().empty()) {
      void* memory = arena_.AllocateBytes(count * sizeof(CXmlNode*));
      if (memory == nullptr) throw std::bad_alloc();
      auto* items = static_cast<CXmlNode**>(memory);
      std::memcpy(items, collected_.data() + mark, count * sizeof(CXmlNode*));
      owner.items_.Place(items, attributes, count - attributes);
    } else {  // a caller's node that has attributes or children already gets children
      for (std::size_t i = mark; i < collected_.size(); ++i) {
        owner.items_.InsertChild(owner.items_.Children().size(), collected_[i]);
        collected_[i] = nullptr;  // owned by `owner` now
      }
    }
    collected_.resize(mark);
  }
  // Converts to the failure value of either kind of step: a null position or false.
  struct Failure {
    operator const char*() const { return nullptr; }
    operator bool() const { return false; }
  };
  Failure Fail(const char* text, const char* at) {
    message = text;
    position = at;
    return {};
  }
  // The optimistic mode cannot vouch for the result: the exact mode decides.
  Failure GiveUp(const char* at) { return Fail("", at); }

  // `s` is the start tag's "<" (errors report it), `gt` its ">".
  template <bool kOptimistic>
  [[gnu::always_inline]] inline const char* ParseElementContent(
      CXmlNode* element, std::string_view name, const char* s, const char* gt, const char* end,
      int depth);
  bool MatchesOpenName(std::string_view name) const {
    return (openNameLengths_ & LengthBit(name.size())) != 0 && MatchesOpenNameOfItsLength(name);
  }
  bool MatchesOpenNameOfItsLength(std::string_view name) const;
  bool StrayOpenBracketsHarmless(const char* from, const char* to) const;

  XmlNodeArena& arena_;
  bool dropBlankText_;
  bool optimistic_;
  const char* textEnd_;
  const char* endTagFound_ = nullptr;
  WorkList<std::string_view, 8> openNames_;  // the elements whose content is being parsed
  // A bit for the length (modulo 64) of each open name: most names meet no open name of
  // their length, so the names themselves need no comparison.
  std::uint64_t openNameLengths_ = 0;
  // Plain pointers, which cost less to move around than owning ones: the destructor
  // deletes what is left.
  WorkList<CXmlNode*, 32> collected_;
  std::vector<JoinBuffer> scratch_;  // one per nesting level, reused by its elements
};

template <bool kOptimistic>
bool XmlTreeBuilder::ParseContent(CXmlNode* parent, bool ownParent, const char* begin,
                                  const char* end, int depth, const char** endTag) {
  TextState state;
  state.parent = parent;
  state.ownParent = ownParent;
  state.depth = depth;
  for (const char* p = begin; p < end;) {
    p = ParseItem<kOptimistic>(state, p, end, depth);
    if (p == nullptr) return false;
    DropBlankText(state);
    if (endTagFound_ != nullptr) break;
  }
  if (endTag != nullptr) {
    if (endTagFound_ == nullptr) return GiveUp(begin);
    *endTag = endTagFound_;
    endTagFound_ = nullptr;
  }
  if (state.joining || state.afterCData) FinishText(state);  // most texts are a view already
  return true;
}

void XmlTreeBuilder::AppendText(TextState& state, const char* begin, const char* end) {
  const std::string_view run(begin, static_cast<std::size_t>(end - begin));
  // The common cases first: the first run of an element of this parse is viewed where it
  // lies, and a later one joins the runs before it (the scratch buffer of the level exists
  // since the first join).
  if (state.joining) {
    scratch_[state.depth].AppendRun(run);
    return;
  }
  CXmlNode& parent = *state.parent;
  if (!state.afterCData && state.ownParent && parent.encodedValue_.empty()) {
    parent.encodedValue_.Refer(run);
    parent.value_.Clear();
    return;
  }
  JoinText(state, run);
}

void XmlTreeBuilder::JoinText(TextState& state, std::string_view run) {
  if (state.afterCData) {
    state.afterCData->pending.append(run);
    return;
  }
  CXmlNode& parent = *state.parent;
  // A caller's node may hold only decoded text; bring the escaped form into step first.
  // (A node of this parse has no decoded text of its own before its content ends.)
  if (!state.ownParent) parent.Encode();
  if (parent.encodedValue_.empty() && state.ownParent) {
    parent.encodedValue_.Refer(run);
    parent.value_.Clear();
    return;
  }
  JoinBuffer& joined = Scratch(state.depth);
  joined.Clear();
  joined.Append(parent.encodedValue_.View());
  joined.AppendRun(run);
  parent.encodedValue_.Clear();
  parent.value_.Clear();
  state.joining = true;
}

void XmlTreeBuilder::StoreJoinedText(TextState& state) {
  if (!state.joining) return;
  state.joining = false;
  const std::string_view joined = Scratch(state.depth).View();
  if (state.ownParent) {
    state.parent->encodedValue_.Refer(Keep(joined));
  } else {
    state.parent->encodedValue_.Assign(joined);
  }
}

void XmlTreeBuilder::AppendCData(TextState& state, std::string_view section) {
  CXmlNode& parent = *state.parent;
  if (!state.afterCData) {
    StoreJoinedText(state);
    state.afterCData = std::make_unique<TextState::CDataText>();
    state.afterCData->cdataValue.assign(parent.GetValue());
  } else if (!state.afterCData->pending.empty()) {
    // Text since the last section made the value escaped text again, so the value so
    // far went through encoding and decoding once more: its line ends are normalised,
    // and the text collected since the last section is decoded behind it.
    TextState::CDataText& text = *state.afterCData;
    NormalizeLineEnds(text.cdataValue, text.normalizedUpTo);
    text.normalizedUpTo = text.cdataValue.size();
    std::string decoded;
    XmlDecode(decoded, text.pending);
    text.cdataValue += decoded;
    text.pending.clear();
  }
  state.afterCData->cdataValue.append(section);
  parent.isCData_ = 1;
}

void XmlTreeBuilder::FinishText(TextState& state) {
  StoreJoinedText(state);
  if (!state.afterCData) return;
  CXmlNode& parent = *state.parent;
  parent.NeedWalk();
  parent.value_.Assign(state.afterCData->cdataValue);
  parent.encodedValue_.Clear();  // encoded again when needed
  if (state.afterCData->pending.empty()) return;
  parent.Encode();
  parent.encodedValue_.Append(state.afterCData->pending);
  parent.value_.Clear();
}

void XmlTreeBuilder::DropBlankText(TextState& state) {
  // Once the text holds something other than white space it always will: appending
  // escaped text never changes what its beginning decodes to.
  if (!dropBlankText_ || state.parent->isCData_ != 0 || state.knownNonBlank) return;
  StoreJoinedText(state);
  state.knownNonBlank = !ClearIfBlank(*state.parent);
}

bool XmlTreeBuilder::ClearIfBlank(CXmlNode& node) {
  if (!IsBlank(node.GetValue())) return false;
  node.value_.Clear();
  node.encodedValue_.Clear();
  return true;
}

// True when `lt` starts "<" + name or "</" + name followed by a space, "/" or ">": a
// pattern that the textual end tag search of an element with that name would count.
bool CountsAsTagPattern(const char* lt, const char* end, std::string_view name) {
  for (const std::size_t offset : {std::size_t{1}, std::size_t{2}}) {
    if (offset == 2 && lt[1] != '/') break;
    const char* after = lt + offset + name.size();
    if (after >= end) continue;
    if ((*after == ' ' || *after == '/' || *after == '>') &&
        SameName(std::string_view(lt + offset, name.size()), name)) {
      return true;
    }
  }
  return false;
}

// True when "</" at `lt` is followed by `name` and a space, "/" or ">": the close pattern
// of that name.
inline bool IsEndTagOf(const char* lt, const char* end, std::string_view name) {
  const char* after = lt + 2 + name.size();
  return after < end && (*after == ' ' || *after == '/' || *after == '>') &&
         SameName(std::string_view(lt + 2, name.size()), name);
}

bool XmlTreeBuilder::MatchesOpenNameOfItsLength(std::string_view name) const {
  for (std::string_view open : openNames_) {
    if (SameName(open, name)) return true;
  }
  return false;
}

// A "<" inside a comment, section, instruction, declaration or tag is harmless when it
// forms no pattern of an open element's name.
bool XmlTreeBuilder::StrayOpenBracketsHarmless(const char* from, const char* to) const {
  for (const char* lt = FindByte(from, to, '<'); lt != nullptr; lt = FindByte(lt + 1, to, '<')) {
    for (std::string_view open : openNames_) {
      if (CountsAsTagPattern(lt, textEnd_, open)) return false;
    }
  }
  return true;
}

template <bool kOptimistic>
const char* XmlTreeBuilder::ParseItem(TextState& state, const char* p, const char* end, int depth) {
  const char* s = FindByte(p, end, '<');
  if (s == nullptr) {
    AppendText(state, p, end);
    return end;
  }
  if (s != p) AppendText(state, p, s);

  std::unique_ptr<CXmlNode> node;
  const char* next = nullptr;
  // The optimistic mode's range ends with the padded text, whose padding reads as NUL.
  const char kind = kOptimistic || s + 1 < end ? s[1] : '\0';
  if (kind != '!' && kind != '?') {
    if (kOptimistic && kind == '/') {
      // Only the end tag of the innermost open element may come here.
      if (openNames_.empty() || !IsEndTagOf(s, end, openNames_.back())) return GiveUp(s);
      endTagFound_ = s;
      return s;
    }
    return ParseStartTag<kOptimistic>(state, s, end, depth);
  }
  if (StartsWith(s, end, "<!--")) {
    const char* close = FindText(s + 4, end, "-->");
    if (close == nullptr) return Fail("End of comment not found", s);
    if (kOptimistic && !StrayOpenBracketsHarmless(s + 4, close)) return GiveUp(s);
    node = NewNode(XML_COMMENT, {}, std::string_view(s + 4, close - (s + 4)));
    next = close + 3;
  } else if (StartsWith(s, end, "<?")) {
    const char* close = FindText(s + 2, end, "?>");
    if (close == nullptr) return Fail("End of processing instructions not found", s);
    if (kOptimistic && !StrayOpenBracketsHarmless(s + 2, close)) return GiveUp(s);
    const char* nameEnd = SkipToSpace(s + 2, close);
    if (nameEnd == s + 2) return Fail("Empty Name", s);
    node = NewNode(XML_PROCESSING_INSTRUCTION, std::string_view(s + 2, nameEnd - (s + 2)), {});
    if (node == nullptr) return Fail("Out of memory", s);
    const std::size_t mark = collected_.size();
    if (!ParseAttributes(node.get(), nameEnd, close)) return nullptr;
    MoveCollected(*node, mark, collected_.size() - mark);
    next = close + 2;
  } else if (StartsWith(s, end, "<![CDATA[")) {
    const char* close = FindText(s + 9, end, "]]>");
    if (close == nullptr) return Fail("End of CDATA block not found", s);
    if (kOptimistic && !StrayOpenBracketsHarmless(s + 9, close)) return GiveUp(s);
    AppendCData(state, std::string_view(s + 9, close - (s + 9)));
    return close + 3;
  } else {  // any other "<!" markup
    int level = 1;
    const char* q = s + 2;
    for (; q < end; ++q) {
      if (*q == '<') ++level;
      if (*q == '>' && --level < 1) break;
    }
    if (q >= end) return Fail("End of DTD not found", s);
    if (kOptimistic && !StrayOpenBracketsHarmless(s + 2, q)) return GiveUp(s);
    node = NewNode(XML_DECLARATION, {}, std::string_view(s, q + 1 - s));
    next = q + 1;
  }
  if (node == nullptr) return Fail("Out of memory", s);
  Collect(state.parent, std::move(node));
  return next;
}

template <bool kOptimistic>
const char* XmlTreeBuilder::ParseStartTag(TextState& state, const char* s, const char* end, int depth) {
  const char* gt = nullptr;
  const char* nameEnd = nullptr;
  if (kOptimistic) {
    // One pass over the name up to white space, ">", "/" or "<", then to the ">": a
    // plain tag, whose name holds no "/" or "<" and whose text holds no "<". Anything
    // else (errors included) is left to the exact mode.
    const char* q = FindNameEnd(s + 1);
    if (q > s + 1 && q < end) {
      if (*q == '>' || (*q == '/' && q + 1 < end && q[1] == '>')) {
        nameEnd = q;
        gt = *q == '>' ? q : q + 1;
      } else if (IsSpace(*q)) {
        nameEnd = q;
        gt = FindByte(q, end, '>');
        if (gt != nullptr && FindByte(q, gt, '<') != nullptr) gt = nullptr;
      }
    }
    if (gt == nullptr) return GiveUp(s);
  } else {
    gt = FindByte(s + 1, end, '>');
    if (gt == nullptr) return Fail("End of element tag not found", s);
  }
  const bool emptyElement = gt[-1] == '/';
  const char* tagEnd = emptyElement ? gt - 1 : gt;
  if (tagEnd <= s + 1) return Fail("Empty Name", s);
  if (nameEnd == nullptr) nameEnd = SkipToSpace(s + 1, tagEnd);
  if (nameEnd == s + 1) return Fail("Empty Name", s);
  const std::string_view name(s + 1, nameEnd - (s + 1));
  if (kOptimistic && MatchesOpenName(name)) return GiveUp(s);
  std::unique_ptr<CXmlNode> node = NewNode(XML_ELEMENT, name, {});
  if (node == nullptr) return Fail("Out of memory", s);
  // The attributes wait among the collected nodes for the children, so that both go into
  // one array.
  const std::size_t mark = collected_.size();
  if (nameEnd != tagEnd && !ParseAttributes(node.get(), nameEnd, tagEnd)) return nullptr;
  // "</" where a start tag belongs is an end tag with nothing to close. As an element it
  // would be named "/x" and written back as an end tag that closes its parent early. (The
  // optimistic mode has given such a tag up already.)
  if (!kOptimistic && name.front() == '/') return Fail("End tag not found", s);
  const std::size_t attributes = collected_.size() - mark;
  const char* next = gt + 1;
  if (!emptyElement) {
    if (depth >= kXmlMaxNestingDepth) return Fail("Elements nested too deeply", s);
    next = ParseElementContent<kOptimistic>(node.get(), name, s, gt, end, depth);
    if (next == nullptr) return nullptr;
  }
  MoveCollected(*node, mark, attributes);
  Collect(state.parent, std::move(node));
  return next;
}

// The content of a non-empty element and its end tag; gives the position after the end tag.
template <bool kOptimistic>
const char* XmlTreeBuilder::ParseElementContent(CXmlNode* element, std::string_view name, const char* s,
                                                const char* gt, const char* end, int depth) {
  const char* endTag = nullptr;
  if (kOptimistic) {
    const char* lt = FindByte(gt + 1, end, '<');
    if (lt != nullptr && lt[1] == '/' && IsEndTagOf(lt, end, name)) {
      // A leaf holding at most one run of text, the commonest element, needs no content
      // loop: what it would do comes down to this.
      if (lt != gt + 1) element->encodedValue_.Refer(std::string_view(gt + 1, lt - (gt + 1)));
      if (dropBlankText_) ClearIfBlank(*element);
      endTag = lt;
    } else {
      const std::uint64_t lengthsBefore = openNameLengths_;
      openNames_.push_back(name);
      openNameLengths_ |= LengthBit(name.size());
      const bool parsed = ParseContent<true>(element, true, gt + 1, end, depth + 1, &endTag);
      openNames_.pop_back();
      openNameLengths_ = lengthsBefore;
      if (!parsed) return nullptr;
    }
  } else {
    endTag = FindEndTag(name, gt + 1, end);
    if (endTag == nullptr) return Fail("End tag not found", s);
    if (!ParseContent<false>(element, true, gt + 1, endTag, depth + 1)) return nullptr;
  }
  // The optimistic mode found "</" + name followed by a space, "/" or ">"; names hold no
  // ">" or "<", so only what follows the name needs a look.
  const char* after = kOptimistic ? endTag + 2 + name.size() : endTag;
  if (kOptimistic && *after == '>') return after + 1;
  const char* endTagClose = FindByte(after, end, '>');
  if (endTagClose == nullptr) return Fail("End tag malformed", s);
  if (kOptimistic && !StrayOpenBracketsHarmless(after, endTagClose)) return GiveUp(s);
  return endTagClose + 1;
}

bool XmlTreeBuilder::ParseAttributes(CXmlNode* owner, const char* begin, const char* end) {
  const char* p = begin;
  for (;;) {
    p = SkipSpace(p, end);
    if (p >= end) return true;
    const char* nameBegin = p;
    p = FindAttributeNameEnd(p, end);
    if (p == nameBegin) return Fail("Empty attribute name", begin);
    const std::string_view name(nameBegin, p - nameBegin);
    if (p >= end || *p != '=') {
      p = SkipSpace(p, end);
      if (p >= end || *p != '=') return Fail("Attibute missing value (no '=')", begin);
    }
    p = SkipSpace(p + 1, end);
    const char* valueBegin = p;
    const char* valueEnd;
    if (p < end && (*p == '"' || *p == '\'')) {
      valueBegin = p + 1;
      valueEnd = FindByte(valueBegin, end, *p);
      if (valueEnd == nullptr) return Fail("Attribute value not terminated", begin);
    } else {
      valueEnd = SkipToSpace(p, end);
    }
    p = valueEnd < end ? valueEnd + 1 : end;
    std::unique_ptr<CXmlNode> attribute = NewNode(XML_ATTRIBUTE, name, {});
    if (attribute == nullptr) return Fail("Out of memory for attribute", begin);
    attribute->encodedValue_.Refer(std::string_view(valueBegin, valueEnd - valueBegin));
    Collect(owner, std::move(attribute));
  }
}

namespace {

// Copies `text` up to its first NUL, at most `size` bytes, into `copy` (room for size);
// returns the length. A piece at a time, so that the copy reads each
// piece again while the search has just brought it into the cache.
std::size_t CopyUpToNul(char* copy, const char* text, std::size_t size) {
  constexpr std::size_t kPiece = 16 * 1024;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t piece = size - done < kPiece ? size - done : kPiece;
    const auto* nul = static_cast<const char*>(std::memchr(text + done, '\0', piece));
    const std::size_t take = nul != nullptr ? static_cast<std::size_t>(nul - (text + done)) : piece;
    std::memcpy(copy + done, text + done, take);
    done += take;
    if (nul != nullptr) break;
  }
  return done;
}

// The entries: `length` is the text's known length, or with `bounded` the most it can
// have (it ends at a NUL before that). With `kept` the text lies in that buffer, followed
// by kTextPadding bytes of room, and the tree keeps the buffer instead of a copy.
unsigned ParseText(CXmlNode** target, char* text, std::size_t length, bool bounded,
                   std::string* kept, bool dropBlankText, const char** message, char** position) {
  if (message != nullptr) *message = "";
  if (position != nullptr) *position = g_noPosition;
  if (target == nullptr || text == nullptr) return 1;
  auto fail = [&](const char* why, char* at) {
    *target = nullptr;
    if (message != nullptr) *message = why;
    if (position != nullptr) *position = at;
    return 1u;
  };

  // Nodes view their texts in a copy of the whole text, with sizes of 31 bits.
  if (length > XmlBytes::kMaxSize) return fail("Out of memory", text);
  if (kept != nullptr && bounded) {
    if (const void* nul = std::memchr(text, '\0', length)) {
      length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    }
    bounded = false;
  }
  CXmlNode* parent = *target;
  XmlTreeBuilder::Snapshot saved;
  try {
    if (parent != nullptr) XmlTreeBuilder::Take(*parent, saved);
    for (const bool optimistic : {true, false}) {
      XmlNodeArena arena;
      // The nodes view their names and texts in this copy, which lives as long as they do.
      char* copy = text;
      if (kept == nullptr) {
        copy = static_cast<char*>(arena.AllocateBytes(length + kTextPadding));
        if (copy == nullptr) throw std::bad_alloc();
        if (bounded) {
          length = CopyUpToNul(copy, text, length);
          bounded = false;
        } else {
          std::memcpy(copy, text, length);
        }
      }
      std::memset(copy + length, 0, kTextPadding);
      XmlTreeBuilder builder(arena, dropBlankText, optimistic, copy + length);
      std::unique_ptr<CXmlNode> document;
      if (parent == nullptr) {
        document = builder.NewNode(XML_DOCUMENT, {}, {});
        if (document == nullptr) return fail("Out of memory", text);
      }
      if (builder.ParseAll(document != nullptr ? document.get() : parent, document != nullptr,
                           copy, copy + length)) {
        // The kept text, padding included, is too long to lie inside the string object:
        // its bytes stay where the nodes view them.
        if (kept != nullptr && !arena.KeepText(std::move(*kept))) throw std::bad_alloc();
        if (document != nullptr) {
          arena.SetRoot(document.get());
          *target = document.release();
        }
        return 0;
      }
      if (!optimistic) {
        if (parent != nullptr) XmlTreeBuilder::RestoreLast(*parent, saved);
        return fail(builder.message, text + (builder.position - copy));
      }
      if (parent != nullptr) XmlTreeBuilder::Restore(*parent, saved);
    }
  } catch (const std::bad_alloc&) {
    if (parent != nullptr) XmlTreeBuilder::RestoreLast(*parent, saved);
  }
  return fail("Out of memory", text);
}

}  // namespace

unsigned XmlParse(CXmlNode** target, char* text, bool dropBlankText, const char** message,
                  char** position) {
  return ParseText(target, text, text != nullptr ? std::strlen(text) : 0, false, nullptr,
                   dropBlankText, message, position);
}

unsigned XmlParseBytes(CXmlNode** target, char* text, std::size_t size, bool dropBlankText,
                       const char** message, char** position) {
  return ParseText(target, text, size, true, nullptr, dropBlankText, message, position);
}

unsigned XmlLoadFile(CXmlNode** document, const char* path, bool dropBlankText, const char** message) {
  if (message != nullptr) *message = "";
  if (document == nullptr) return 1;
  *document = nullptr;
  auto fail = [message](const char* why) {
    if (message != nullptr) *message = why;
    return 1u;
  };
  auto failWithSystemText = [&fail](int error) {
    platform::CopyBounded(g_loadErrorText, std::strerror(error));
    return fail(g_loadErrorText);
  };
  const std::unique_ptr<platform::File> file = platform::File::Open(path, platform::FileMode::Read);
  if (!file) return failWithSystemText(platform::LastFileError());
  // The tree keeps the buffer read, followed by the padding the parse needs, instead of a
  // copy of it.
  std::string text;
  if (!file->ReadAll(kMaxFileBytes, text, kTextPadding)) {
    switch (platform::LastFileError()) {
      case ENOMEM:
        return fail("Out of memory");
      case EFBIG:
        return failWithSystemText(EFBIG);
      default:
        return fail("Unexpected number of bytes read");
    }
  }
  const std::size_t size = text.size();
  try {
    text.append(kTextPadding, '\0');  // in the room ReadAll left
  } catch (const std::bad_alloc&) {
    return fail("Out of memory");
  }
  const bool hasBom = StartsWith(text.data(), text.data() + size, kUtf8Bom);
  const std::size_t skip = hasBom ? kUtf8Bom.size() : 0;
  const unsigned status = ParseText(document, text.data() + skip, size - skip, true, &text,
                                    dropBlankText, message, nullptr);
  if (status == 0 && hasBom) (*document)->SetValue(kUtf8Bom);
  return status;
}

unsigned XmlCreateDocument(CXmlNode** document, const char* rootName, CXmlNode** root, bool withBom) {
  if (root != nullptr) *root = nullptr;
  if (document == nullptr || rootName == nullptr) return 1;
  *document = nullptr;
  std::string text;
  try {
    text.reserve(std::strlen(rootName) + 64);
    if (withBom) text += kUtf8Bom;
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><";
    text += rootName;
    text += "/>";
  } catch (const std::bad_alloc&) {
    return 1;
  }
  if (XmlParse(document, text.data(), false) != 0) return 1;
  if (root != nullptr && (*document)->FindElement(root, rootName) != 0) {
    delete *document;
    *document = nullptr;
    return 1;
  }
  return 0;
}

}  // namespace gw::xml

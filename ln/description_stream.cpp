#include "ln/description_stream.h"

#include <algorithm>
#include <istream>
#include <set>
#include <utility>
#include <vector>

#include "ln/store_builder.h"

namespace ln {

std::string PlaceOfKey(const std::string& place, const std::string& key) {
  return place.empty() ? key : place + "." + key;
}

std::string PlaceOfIndex(const std::string& place, size_t index) {
  return place + "[" + std::to_string(index) + "]";
}

namespace {

using Json = DescriptionJson;

// Reads JSON text into `sax`. The library's own sax_parse also takes the
// binary formats (CBOR, MessagePack ...), which a description never is,
// and would build their readers into every program.
template <typename Input>
void ParseText(Input input, nlohmann::json_sax<Json>& sax) {
  nlohmann::detail::parser<Json, Input>(std::move(input)).sax_parse(&sax, true);
}

std::string LineAndColumn(size_t line, size_t column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Follows the parser through the description: knows the place of every
// value (for keys given twice), and builds each piece the sink wants as a
// JSON value of its own.
class Reader final : public nlohmann::json_sax<Json> {
 public:
  Reader(DescriptionSource& source, DescriptionSink& sink) : source_(source), sink_(sink) {}

  bool null() override { return Scalar(Json()); }
  bool boolean(bool v) override { return Scalar(Json(v)); }
  bool number_integer(number_integer_t v) override { return Scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return Scalar(Json(v)); }
  bool string(string_t& v) override { return Scalar(Json(std::move(v))); }
  bool binary(binary_t&) override { return true; }  // JSON text has none

  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool key(string_t& k) override {
    Frame& f = frames_.back();
    f.key = k;
    if (!f.keys.insert(k).second) throw DescriptionError(Place(), "the key is given twice");
    if (building_ && piece_depth_ > 0) slot_ = &(*containers_.back())[k];
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& e) override {
    const std::string what = e.what();
    if (dynamic_cast<const Json::parse_error*>(&e) == nullptr)
      // A number too large for any JSON number type, and the like.
      throw DescriptionError("top level", "malformed JSON (" + what + ")");
    // Keep the parser's own explanation, without its prefix.
    size_t colon = what.find("syntax error");
    if (colon == std::string::npos) colon = what.find(": ");
    throw DescriptionError(
        source_.Locate(position),
        "malformed JSON (" + (colon == std::string::npos ? what : what.substr(colon)) + ")");
  }

 private:
  struct Frame {
    bool object;
    std::string key;
    long index;
    std::set<std::string> keys;
  };

  // The place of the value being read, in the form documents[3].items.Subject.
  std::string Place() const {
    std::string place;
    for (const Frame& f : frames_)
      place = f.object ? (f.key.empty() ? place : PlaceOfKey(place, f.key))
                       : PlaceOfIndex(place, f.index);
    return place.empty() ? "top level" : place;
  }

  enum class Kind { kScalar, kObject, kList };

  // A value begins: counts it in its list, and starts a piece when it is
  // one (the description when it is no object, a top-level value, or an
  // element of the top-level "documents" or "views" list). Returns false
  // for a value that is no piece and in none: the top-level object, and
  // those two lists, whose elements are handed over one by one.
  bool Begin(Kind kind) {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    if (piece_depth_ > 0) return true;
    if (frames_.empty()) {
      if (kind == Kind::kObject) return false;
      StartPiece(DescriptionPart::kTopLevel);
      return true;
    }
    if (frames_.size() == 1) {
      const std::string& key = frames_[0].key;
      if (kind == Kind::kList && (key == "documents" || key == "views")) {
        list_ = key == "documents" ? DescriptionPart::kDocument : DescriptionPart::kView;
        sink_.ListBegins(list_);
        return false;
      }
      StartPiece(DescriptionPart::kTopLevel);
      return true;
    }
    // Inside one of the two lists: an element.
    StartPiece(list_);
    return true;
  }

  void StartPiece(DescriptionPart part) {
    part_ = part;
    building_ = sink_.Wants(part);
    piece_ = Json();
    containers_.clear();
    slot_ = &piece_;
  }

  // Puts `value` where the piece being built expects its next value.
  Json* Put(Json value) {
    if (!containers_.empty() && containers_.back()->is_array()) {
      containers_.back()->push_back(std::move(value));
      return &containers_.back()->back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool Scalar(Json value) {
    Begin(Kind::kScalar);
    if (building_) Put(std::move(value));
    if (piece_depth_ == 0) Deliver();
    return true;
  }

  bool Open(bool object) {
    const bool in_piece = Begin(object ? Kind::kObject : Kind::kList);
    frames_.push_back(Frame{object, {}, -1, {}});
    if (!in_piece) return true;
    ++piece_depth_;
    if (building_) containers_.push_back(Put(object ? Json::object() : Json::array()));
    return true;
  }

  bool Close() {
    frames_.pop_back();
    if (piece_depth_ == 0) return true;  // the top-level object or list ends
    if (building_) containers_.pop_back();
    if (--piece_depth_ == 0) Deliver();
    return true;
  }

  // Hands the finished piece to the sink.
  void Deliver() {
    if (building_) {
      if (frames_.empty())
        sink_.NotAnObject(std::move(piece_));
      else if (part_ == DescriptionPart::kTopLevel)
        sink_.TopLevel(frames_[0].key, std::move(piece_));
      else
        sink_.Element(part_, static_cast<size_t>(frames_[1].index), std::move(piece_));
    }
    building_ = false;
    piece_ = Json();
  }

  DescriptionSource& source_;
  DescriptionSink& sink_;
  std::vector<Frame> frames_;
  DescriptionPart list_ = DescriptionPart::kDocument;  // the top-level list being read
  // The piece being read: its part, its depth of open objects and lists,
  // and, when the sink wants it, its value as built so far.
  DescriptionPart part_ = DescriptionPart::kTopLevel;
  int piece_depth_ = 0;
  bool building_ = false;
  Json piece_;
  std::vector<Json*> containers_;
  Json* slot_ = nullptr;
};

}  // namespace

void DescriptionText::Parse(nlohmann::json_sax<DescriptionJson>& sax) {
  ParseText(nlohmann::detail::input_adapter(text_.begin(), text_.end()), sax);
}

std::string DescriptionText::Locate(size_t byte) {
  const size_t stop = std::min<size_t>(byte ? byte - 1 : 0, text_.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < stop; ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return LineAndColumn(line, column);
}

void DescriptionFileSource::Parse(nlohmann::json_sax<DescriptionJson>& sax) {
  file_.Rewind();
  std::istream in(&file_);
  ParseText(nlohmann::detail::input_adapter(in), sax);
  file_.CheckRead();
}

std::string DescriptionFileSource::Locate(size_t byte) {
  file_.CheckRead();
  file_.Rewind();
  const uint64_t stop = std::min<uint64_t>(byte ? byte - 1 : 0, file_.Size());
  size_t line = 1, column = 1;
  for (uint64_t i = 0; i < stop; ++i) {
    const auto c = file_.sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  file_.CheckRead();
  return LineAndColumn(line, column);
}

void ReadDescription(DescriptionSource& source, DescriptionSink& sink) {
  Reader reader(source, sink);
  source.Parse(reader);
}

}  // namespace ln

// Input that the importer cannot take: the file, the line and the element
// where it stopped, and what is wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace dxl {

class DxlError : public std::runtime_error {
 public:
  DxlError(std::string file, long line, std::string element, std::string problem)
      : std::runtime_error(Format(file, line, element, problem)),
        file_(std::move(file)),
        line_(line),
        element_(std::move(element)),
        problem_(std::move(problem)) {}

  const std::string& File() const { return file_; }
  long Line() const { return line_; }
  const std::string& Element() const { return element_; }
  const std::string& Problem() const { return problem_; }

 private:
  // "mail/Inbox.dxl:12: <item>: problem"; the line and element are left out
  // when unknown (a file that cannot be opened).
  static std::string Format(const std::string& file, long line, const std::string& element,
                            const std::string& problem) {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    text += ": ";
    if (!element.empty()) text += "<" + element + ">: ";
    return text + problem;
  }

  std::string file_;
  long line_;
  std::string element_;
  std::string problem_;
};

}  // namespace dxl

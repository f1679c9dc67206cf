#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/World.h"

namespace platform {

// A rectangle in screen pixels, origin at the top-left corner.
struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;
};

struct GuiColor {
  float r = 1, g = 1, b = 1, a = 1;
};

// The immediate-mode interface for developer controls: widgets are declared afresh on every
// pass. The window's back end runs a pass after each frame; headless there is none.
class ImmediateGui {
 public:
  virtual ~ImmediateGui() = default;
  virtual void label(const GuiRect& rect, std::string_view text) = 0;
  // Shows `value` on a horizontal slider over [min, max]; true when the player moved it this
  // pass, with `value` the new position.
  virtual bool horizontalSlider(const GuiRect& rect, float& value, float min, float max) = 0;

  // Tool panels: a titled window at rect holding widgets laid out top to bottom. Labels are
  // unique within a panel; text after "##" is not shown. A back end without panels shows none.
  virtual bool beginPanel(std::string_view title, const GuiRect& rect) { return (void)title, (void)rect, false; }
  virtual void endPanel() {}
  // A scrolling region of the panel, height pixels tall (0: the rest of the panel).
  virtual void beginList(std::string_view id, float height) { (void)id, (void)height; }
  virtual void endList() {}
  virtual void text(std::string_view text) { (void)text; }
  virtual void textColored(const GuiColor& color, std::string_view text) { (void)color, (void)text; }
  virtual void separator() {}
  virtual void sameLine() {}
  virtual bool button(std::string_view label) { return (void)label, false; }
  virtual bool selectable(std::string_view label, bool selected) { return (void)label, (void)selected, false; }
  // After an item: -1 or +1 while the pointer drags it past the item before or after it, else 0.
  virtual int dragStep() { return 0; }
  virtual bool checkbox(std::string_view label, bool& value) { return (void)label, (void)value, false; }
  // Edits commit when the field is left or Return pressed; true then, with the new value.
  virtual bool inputInt(std::string_view label, int& value) { return (void)label, (void)value, false; }
  virtual bool inputFloat(std::string_view label, float& value) { return (void)label, (void)value, false; }
  virtual bool combo(std::string_view label, int& index, const std::vector<std::string>& items) {
    return (void)label, (void)index, (void)items, false;
  }
  virtual bool slider(std::string_view label, float& value, float min, float max) {
    return (void)label, (void)value, (void)min, (void)max, false;
  }
  // Lines over x = 0..count-1 with a band between low and high for each series, y from 0 to top.
  struct Series {
    std::string name;
    std::vector<float> median, low, high;
    GuiColor color;
  };
  virtual void plot(std::string_view id, const std::vector<Series>& series, float top, float height) {
    (void)id, (void)series, (void)top, (void)height;
  }
  // A row of cells across the panel, each filled with its colour and captioned.
  struct Cell {
    std::string caption;
    GuiColor color;
  };
  virtual void strip(std::string_view id, const std::vector<Cell>& cells, float height) {
    (void)id, (void)cells, (void)height;
  }
  // The screen's size in pixels and whether the pointer is over a panel.
  virtual GuiRect screen() { return {}; }
  virtual bool pointerOverPanel() { return false; }
};

class GuiClient {
 public:
  virtual ~GuiClient() = default;
  virtual void onGui(ImmediateGui& gui) = 0;
};

}  // namespace platform

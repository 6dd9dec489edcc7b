#pragma once

#include <QLabel>
#include <QWidget>
#include <vector>

namespace vandrel {

// A status bar of text panels addressed by index. Panels have fixed widths;
// a width of 0 or less lets the panel take the rest of the bar.
class StatusBar : public QWidget {
 public:
  StatusBar(QWidget* parent, const QString& name);

  // Adds a panel and returns its index.
  int AddPanel(int width);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // Texts of panels that do not exist are ignored (set) or empty (read).
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);

 private:
  std::vector<QLabel*> panels_;
};

}  // namespace vandrel

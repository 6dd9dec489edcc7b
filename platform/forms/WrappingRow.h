#pragma once

// WrappingRow: a row of groups of controls (a caption and its box) that
// lies on one line where it is wide enough for all of them, laid out there
// as a plain row of those controls is, and on two lines where it is not, each
// group kept whole, so that a narrow window leaves none of them out of reach.
// Its least width is that of the longer of the two lines.

#include <QHBoxLayout>
#include <QWidget>
#include <vector>

namespace vandrel {

class WrappingRow final : public QWidget {
 public:
  explicit WrappingRow(QWidget* parent);

  // Starts a group at the row's end; the controls added next stay side by
  // side in it.
  void NewGroup();
  // Adds a control of this row to the last group, aligned in its line as in
  // a row's layout.
  void Add(QWidget* control, Qt::Alignment alignment = {});

  // The groups on the first line (all of them while the row is on one line).
  int GroupsOnFirstLine() const { return onFirstLine_; }

  // Its size hint is its layout's, on the lines it lies on now; its least
  // width is that of the longer of two lines.
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The least widths of the two ways to lie, measured once the controls
  // have their sizes.
  struct Measures {
    int oneLine = 0;   // on one line
    int twoLines = 0;  // on two lines, the longer one
    int split = 0;     // the groups on the first of two lines
  };
  const Measures& Measured() const;
  // Puts the first count groups on the first line, the others on the second.
  void Arrange(int count) const;
  int GroupsFor(int width) const;

  QHBoxLayout* lines_[2];
  struct Placed {
    QWidget* control;
    Qt::Alignment alignment;
  };
  std::vector<std::vector<Placed>> groups_;
  mutable int onFirstLine_ = 0;
  mutable bool measured_ = false;
  mutable Measures measures_;
};

}  // namespace vandrel

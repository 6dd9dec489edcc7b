#pragma once

// What the audience display tells the layout editor while the editor is open:
// the operator drags the display's header and footer to size them, and the
// editor takes the new heights into its working copy and enables Save. The
// editor implements this and sets ConfigureMainDisplayForm for as long as it
// exists; the display also keeps the footer's speaker blocks as the editor
// set them while it is open.

namespace vandrel {

class DisplayLayoutEditor {
 public:
  virtual ~DisplayLayoutEditor() = default;
  // The speaker-list header or footer took this height by a drag.
  virtual void HeaderHeightChanged(int height) = 0;
  virtual void FooterHeightChanged(int height) = 0;
};

// The open layout editor, null while none is open.
extern DisplayLayoutEditor* ConfigureMainDisplayForm;

}  // namespace vandrel

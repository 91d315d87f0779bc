// The module's text and table helpers.

// Start-up and the language window.

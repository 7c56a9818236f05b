old temporary file

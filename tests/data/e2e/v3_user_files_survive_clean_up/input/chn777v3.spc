old temporary of another record
